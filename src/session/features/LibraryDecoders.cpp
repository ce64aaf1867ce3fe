/*
 * Registers the resource-library decoders when LibraryEntryPoints exists. The three list frames
 * take their counts from the wire and read them through readCountedList, so a count cannot reach
 * past the payload. Forced document opens go to the library. A failed deletion shows a toast, and
 * only when NoticeEntryPoints is present.
 */
#include "session/features/DecodeSupport.h"
#include "session/features/LibraryEntryPoints.h"
#include "session/features/SessionEntryPoints.h"
#include "wire/Log.h"

namespace veltrin {

void installLibraryDecoders(DecoderRegistry& r, const DecoderContext& context) {
    auto* library = context.entryPoints.find<LibraryEntryPoints>();
    if (library == nullptr) return;
    auto* notices = context.entryPoints.find<NoticeEntryPoints>();
    using IS = MemoryInputStream;
    using namespace decode;
    r.on(cmd::LoadSharedDocs, [library](const TCommand&, IS& is) {
        // Headed by an entry whose ID is the number of entries that follow.
        const auto head = readRecord<TFileInfo>(is);
        logf("library items count: %d", head.ID);
        // Example: a head with ID 3 but only two whole records left gives a list of two, and a
        // zero or negative ID gives an empty list.
        library->Safe_LoadSharedDocs(readCountedList<TFileInfo>(is, head.ID));
    });
    r.on(cmd::LoadInternetLinks, [library](const TCommand&, IS& is) {
        const std::int32_t count = VCTools::readInt(is);
        logf("weblinks items count: %d", count);
        library->Safe_LoadInternetLinks(readCountedList<TFileInfo>(is, count));
    });
    r.on(cmd::LoadPresentations, [library](const TCommand&, IS& is) {
        // The first int is read only to be logged; the count comes after it.
        logf("reserved: %d", VCTools::readInt(is));
        const std::int32_t count = VCTools::readInt(is);
        logf("library items count: %d", count);
        library->Safe_LoadPresentations(readCountedList<TFileInfo1>(is, count));
    });
    r.on(cmd::ForceDocDownload, [library](const TCommand& cmd, IS& is) {
        if (cmd.Result != 0) return;
        const auto file = readRecord<TFileInfo>(is);
        library->Safe_DisplayDocOpenRequest(file.FileName, senderOf(cmd), file.Comment1);
    });
    r.on({cmd::DeleteResourceType0, cmd::DeleteResourceType2, cmd::DeleteResourceType4},
         [notices](const TCommand& cmd, IS&) {
             // Only a failed result is reported; a successful deletion gives no notice here.
             if (cmd.Result != 0 && notices) {
                 notices->Safe_DisplayToast("Failed to delete this resource. Please try later.", kToastSeconds);
             }
         });
}

}  // namespace veltrin
