/*
 * Registers the guided-browser decoders when BrowserEntryPoints exists. The shared room address
 * and moderator-opened links both go through navigate, which blinks the web-view button only when
 * the address was followed and ViewEntryPoints is present.
 */
#include "session/features/BrowserEntryPoints.h"
#include "session/features/DecodeSupport.h"
#include "session/features/SessionEntryPoints.h"
#include "wire/Log.h"

namespace veltrin {

void installBrowserDecoders(DecoderRegistry& r, const DecoderContext& context) {
    auto* browser = context.entryPoints.find<BrowserEntryPoints>();
    if (browser == nullptr) return;
    auto* views = context.entryPoints.find<ViewEntryPoints>();
    auto navigate = [browser, views](const std::string& url, int userId) {
        if (browser->Safe_NavigateToUrl(url, userId) && views) views->Safe_BlinkView(BlinkTarget::WebViewButton);
    };
    r.on(cmd::GetUrl, [navigate](const TCommand& cmd, MemoryInputStream& is) {
        // A cut-off address is another address: it is not followed.
        if (cmd.Result != 0 || is.buffered() < 251) return;
        // The address is a 250-byte fixed field. It is acknowledged to user 0, whereas a link
        // below is acknowledged to its sender.
        navigate(VCTools::readFixedString(is, 250), 0);
    });
    r.on(cmd::InetLinkOpen, [navigate](const TCommand& cmd, MemoryInputStream& is) {
        if (cmd.Result != 0 || !decode::wholeRecordLeft<TFileInfo>(is)) return;
        const auto link = decode::readRecord<TFileInfo>(is);
        logf("link to open: %s", link.FileName.c_str());
        navigate(link.FileName, decode::senderOf(cmd));
    });
}

}  // namespace veltrin
