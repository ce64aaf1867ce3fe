// The sound libraries' own messages: into the client's log, never onto the terminal. Its own
// process, because both libraries keep their message hooks for the life of the process.

#include <gtest/gtest.h>

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "audio/JackClientGate.h"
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

TEST(SoundLibraryMessages, GoToTheLogInsteadOfTheTerminal) {
    testing::LogCapture log;
    StderrCapture terminal;
    {
        // Starting the sound system is what routes the messages, as in the client.
        PortAudioSession session;
        snd_pcm_t* pcm = nullptr;
        EXPECT_LT(snd_pcm_open(&pcm, "veltrin_no_such_device", SND_PCM_STREAM_PLAYBACK, 0), 0);
        // No JACK server runs for the tests: the client is refused, and the log says why.
        jack_status_t status{};
        jack_client_t* client = jack_client_open("veltrin-test", JackNoStartServer, &status);
        EXPECT_EQ(client, nullptr);
        if (client) jack_client_close(client);
    }
    EXPECT_EQ(terminal.text(), "");
    EXPECT_TRUE(log.contains("ALSA: ")) << "ALSA's messages are in the log";
    EXPECT_TRUE(log.contains("veltrin_no_such_device"));
    EXPECT_TRUE(log.contains("JACK: ")) << "JACK's messages are in the log";
}

// The store is a folder of database files the JACK client library opens for every client; a process
// killed while holding its lock would leave every later client waiting on it.
TEST(JackClientGate, WithoutAServerNoClientOpensJacksMetadataStore) {
    ASSERT_FALSE(jackServerListening()) << "no JACK server runs for the tests";
    const std::string store = "/dev/shm/jack_db-" + std::to_string(::getuid());
    struct stat before {};
    const bool existed = ::stat(store.c_str(), &before) == 0;
    testing::LogCapture log;
    {
        PortAudioSession session;
        std::vector<AudioDeviceEntry> devices;
        EnumAudioDevices(devices, true, true, true);
    }
    jack_status_t status{};
    EXPECT_EQ(jack_client_open("veltrin-test", JackNoStartServer, &status), nullptr);
    EXPECT_NE(status & JackServerFailed, 0);
    EXPECT_TRUE(log.contains("not opened"));
    struct stat after {};
    const bool exists = ::stat(store.c_str(), &after) == 0;
    EXPECT_EQ(exists, existed) << store;
    if (existed && exists) {
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << store;
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << store;
    }
}

}  // namespace
}  // namespace veltrin::audio
