#pragma once

#include <QObject>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "wire/FileInfo.h"

namespace veltrin {

class SessionContext;
namespace wb {
class BoardList;
}

// Slides of the room's presentations on the whiteboard: which presentation and slide are shown,
// the page names that tie boards to slides, and launching a slide — by switching the room to the
// board already made from it, or by asking the server to make one. The presentation bar shows
// this state and forwards its buttons here.
class PresentationSlides final : public QObject {
    Q_OBJECT
public:
    struct Presentation {
        std::int32_t ID = 0;
        std::string FileName;
        std::int32_t CustomData = 0;  // the slide count
        std::string Comment1;         // the presentation's folder on the server
    };

    PresentationSlides(SessionContext& context, std::function<const wb::BoardList*()> boardList);

    static Presentation fromEntry(const TFileInfo1& entry);
    // "   Page %d of %@".
    static std::string pageName(std::int32_t slideNo, const std::string& fileName);
    // "%@\Slide_%d.jpg".
    static std::string slidePath(const std::string& folder, std::int32_t slideNo);

    // Clears the participants' content-done marks; called as a slide is launched.
    void setMarksClearer(std::function<void()> clear) { clearMarks_ = std::move(clear); }

    void ShowPresentatoinBar(const Presentation& presentation);
    void LaunchSlide(const Presentation& presentation, std::int32_t slideNo);
    std::int32_t BoardIndexByPageName(const std::string& pageName) const;
    void acPresNav_Previous();
    void acPresNav_Next();
    void acPresNav_Page(int position);

    std::int32_t CurrentPresentationId() const { return currentPresentationId_; }
    std::int32_t CurrentSlideNo() const { return currentSlideNo_; }
    const std::optional<Presentation>& CurrentPresentationFI() const { return current_; }
    const QStringList& pageEntries() const { return pages_; }
    int selectedPage() const { return selectedPage_; }
    const QString& label() const { return label_; }
    // The bar shows while a presentation is current and the user may draw in a live session.
    bool barVisible() const;

    void reset();
    // The permissions or the mode changed: the bar shows or hides.
    void refresh() { emit changed(); }

signals:
    void changed();

private:
    bool navigationAllowed() const;

    SessionContext& context_;
    std::function<const wb::BoardList*()> boardList_;
    std::optional<Presentation> current_;
    std::int32_t currentPresentationId_ = 0;
    std::int32_t currentSlideNo_ = 0;
    QStringList pages_;
    int selectedPage_ = -1;
    QString label_;
    std::function<void()> clearMarks_;
};

}  // namespace veltrin
