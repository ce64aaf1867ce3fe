// The reduction of download names from the wire, and the file-information record they arrive in.
// A reduced name is one safe component of at most 255 bytes; the record reads whatever it is given
// and writes back to its fixed size.
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "library/DownloadNames.h"
#include "wire/FileInfo.h"

using namespace veltrin;

namespace {

void checkName(const std::string& name) {
    fuzz::check(!name.empty() && name.size() <= 255);
    fuzz::check(name != "." && name != "..");
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        fuzz::check(c != '/' && c != '\\' && u >= 0x20 && u != 0x7f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::silenceLog();
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    const std::string reduced = reduceDownloadName(raw);
    checkName(reduced);
    fuzz::check(reduceDownloadName(reduced) == reduced);
    checkName(numberedName(reduced, static_cast<int>(size % 10000) + 1));

    MemoryInputStream is(std::span<const std::uint8_t>(data, size));
    TFileInfo info;
    info.readFromStream(is);
    Bytes written;
    info.writeToMD(written);
    fuzz::check(written.size() == static_cast<std::size_t>(TFileInfo::kSize));
    checkName(reduceDownloadName(info.FileName));
    return 0;
}
