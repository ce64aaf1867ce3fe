// The room library's lists and the file-information records they are made of, as the main
// channel's reader meets them: frames (command header, payload) decoded by the library's and the
// guided browser's decoders. Input: frames one after another; an id no decoder here handles picks
// one of them instead, so that every input reaches a list. A list may hold only the records whose
// bytes arrived, whatever count it announces; every text stays within its field; each record read
// back from what it writes is written the same again; and its two writers agree.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "session/DecoderRegistry.h"
#include "session/features/BrowserEntryPoints.h"
#include "session/features/LibraryEntryPoints.h"
#include "session/features/SessionEntryPoints.h"
#include "wire/CommandIds.h"
#include "wire/FileInfo.h"
#include "wire/TCommand.h"
#include "wire/VCTools.h"

using namespace veltrin;

namespace {

constexpr std::uint32_t kMaxPayload = 64 * 1024;

constexpr cmd::Id kIds[] = {cmd::LoadSharedDocs,      cmd::LoadInternetLinks,   cmd::LoadPresentations,
                            cmd::ForceDocDownload,    cmd::DeleteResourceType0, cmd::DeleteResourceType2,
                            cmd::DeleteResourceType4, cmd::GetUrl,              cmd::InetLinkOpen};

template <class Record>
Bytes written(const Record& r) {
    Bytes md;
    r.writeToMD(md);
    return md;
}

template <class Record>
void checkRecord(const Record& r) {
    fuzz::check(r.FileName.size() <= 200 && r.OriginalName.size() <= 200 && r.FileType.size() <= 20 &&
                r.Comment1.size() <= 200 && r.UploadUser.size() <= 128);
    if constexpr (requires { r.GroupName; }) fuzz::check(r.GroupName.size() <= 250);
    const Bytes once = written(r);
    fuzz::check(once.size() == static_cast<std::size_t>(Record::kSize));
    // The stream writer and the buffer writer agree.
    MemoryOutputStream os;
    fuzz::check(r.writeToStream(os) && os.data() == once);
    MemoryInputStream again(once);
    Record copy;
    copy.readFromStream(again);
    fuzz::check(written(copy) == once);
}

class Library final : public LibraryEntryPoints, public BrowserEntryPoints, public NoticeEntryPoints {
public:
    std::size_t payloadSize = 0;

    void Safe_LoadSharedDocs(const std::vector<TFileInfo>& files) override { checkList(files); }
    void Safe_LoadInternetLinks(const std::vector<TFileInfo>& links) override { checkList(links); }
    void Safe_LoadPresentations(const std::vector<TFileInfo1>& presentations) override { checkList(presentations); }
    void Safe_DisplayDocOpenRequest(const std::string& fileName, int, const std::string& details) override {
        fuzz::check(fileName.size() <= 200 && details.size() <= 200);
    }
    bool Safe_NavigateToUrl(const std::string& url, int) override {
        fuzz::check(url.size() <= 250);
        return true;
    }
    bool Safe_GetNoticeSetting(NoticeSetting) override { return true; }
    void Safe_DisplayToast(const std::string& text, double) override { fuzz::check(!text.empty()); }
    void Safe_PlaySound(const std::string&) override {}

private:
    template <class Record>
    void checkList(const std::vector<Record>& list) {
        fuzz::check(list.size() * static_cast<std::size_t>(Record::kSize) <= payloadSize);
        for (const auto& r : list) checkRecord(r);
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Library library;
    EntryPointSet entryPoints;
    entryPoints.provide<LibraryEntryPoints>(&library);
    entryPoints.provide<BrowserEntryPoints>(&library);
    entryPoints.provide<NoticeEntryPoints>(&library);
    const DecoderContext context{7, 3, entryPoints};
    DecoderRegistry registry;
    installLibraryDecoders(registry, context);
    installBrowserDecoders(registry, context);

    MemoryInputStream in(std::span<const std::uint8_t>(data, size));
    Bytes payload;
    for (int frame = 0; frame < 32; ++frame) {
        auto header = VCTools::readCommand(in);
        if (!header || header->DataSize > kMaxPayload) break;
        payload.resize(header->DataSize);
        // A short last frame is decoded with what arrived, as a truncated payload would be.
        payload.resize(in.readFully(payload.data(), payload.size()));
        if (!registry.handles(header->CommandID)) header->CommandID = kIds[header->CommandID % std::size(kIds)];
        library.payloadSize = payload.size();
        MemoryInputStream body(payload);
        fuzz::check(registry.dispatch(*header, body));
    }

    // The record on its own from the raw input, in both forms.
    MemoryInputStream plain(std::span<const std::uint8_t>(data, size));
    TFileInfo info;
    info.readFromStream(plain);
    checkRecord(info);
    MemoryInputStream extended(std::span<const std::uint8_t>(data, size));
    TFileInfo1 info1;
    info1.readFromStream(extended);
    checkRecord(info1);
    return 0;
}
