// The sound libraries' own messages: into the client's log, never onto the terminal. Its own
// process, because both libraries keep their message hooks for the life of the process.

#include <gtest/gtest.h>

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "audio/PortAudioSystem.h"
#include "tests/support/LogCapture.h"

namespace veltrin::audio {
namespace {

// What the process writes to stderr while alive.
class StderrCapture {
public:
    StderrCapture() : file_(std::tmpfile()), saved_(::dup(STDERR_FILENO)) {
        std::fflush(stderr);
        ::dup2(::fileno(file_), STDERR_FILENO);
    }
    ~StderrCapture() {
        restore();
        std::fclose(file_);
    }
    std::string text() {
        restore();
        std::string out;
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;) out.push_back(char(c));
        return out;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    std::FILE* file_;
    int saved_;
};

// scripts/test.sh puts a plain file where the JACK client library keeps its metadata store, and the
// database underneath then complains on stderr by itself, past JACK's hooks. A real desktop has
// the store's folder (or a JACK server) and no such line; the test leaves those lines aside.
std::string withoutMetadataStoreLines(const std::string& text) {
    std::string kept;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(begin, end - begin);
        if (line.rfind("/dev/shm/jack_db-", 0) != 0) kept += line;
        begin = end;
    }
    return kept;
}

TEST(SoundLibraryMessages, GoToTheLogInsteadOfTheTerminal) {
    testing::LogCapture log;
    StderrCapture terminal;
    {
        // Starting the sound system is what routes the messages, as in the client.
        PortAudioSession session;
        snd_pcm_t* pcm = nullptr;
        EXPECT_LT(snd_pcm_open(&pcm, "veltrin_no_such_device", SND_PCM_STREAM_PLAYBACK, 0), 0);
        // No JACK server runs for the tests: the client library explains why it cannot connect.
        jack_status_t status{};
        jack_client_t* client = jack_client_open("veltrin-test", JackNoStartServer, &status);
        EXPECT_EQ(client, nullptr);
        if (client) jack_client_close(client);
    }
    EXPECT_EQ(withoutMetadataStoreLines(terminal.text()), "");
    EXPECT_TRUE(log.contains("ALSA: ")) << "ALSA's messages are in the log";
    EXPECT_TRUE(log.contains("veltrin_no_such_device"));
    EXPECT_TRUE(log.contains("JACK: ")) << "JACK's messages are in the log";
}

}  // namespace
}  // namespace veltrin::audio
