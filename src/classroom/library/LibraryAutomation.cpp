/*
 * Puts the library into an unattended mode: downloaded files are logged instead of opened, and an
 * optional file from VELTRIN_AUTOMATION_UPLOAD is uploaded and then launched. AutomatedDesktop
 * hands that path out once in place of a file dialog, while a 200 ms timer drives LibraryFeature
 * from joining through uploading to launching.
 */
#include "classroom/library/LibraryAutomation.h"

#include <QFileInfo>
#include <QTimer>

#include <utility>

#include "classroom/ClassroomView.h"
#include "classroom/ClassroomViewController.h"
#include "classroom/library/LibraryDesktop.h"
#include "classroom/library/LibraryFeature.h"
#include "wire/Log.h"

namespace veltrin {
namespace {

// The real Downloads folder; the file to upload instead of a file dialog (once); opening logged.
class AutomatedDesktop final : public LibraryDesktop {
public:
    AutomatedDesktop(QWidget* parent, QString upload) : real_(parent), upload_(std::move(upload)) {}

    std::optional<QString> selectFileToUpload(const QStringList&) override {
        if (upload_.isEmpty()) return std::nullopt;
        // std::exchange empties upload_, so any later request gets nothing.
        return std::exchange(upload_, QString());
    }
    QString downloadsFolder() override { return real_.downloadsFolder(); }
    void openFile(const QString& path) override { logf("automation: open %s", qPrintable(path)); }

private:
    DesktopLibrary real_;
    QString upload_;
};

}  // namespace

void automateLibrary(ClassroomViewController& classroom) {
    ClassroomView* window = classroom.classroomView();
    const QString upload = qEnvironmentVariable("VELTRIN_AUTOMATION_UPLOAD");
    classroom.features().setLibraryDesktop(std::make_unique<AutomatedDesktop>(window, upload));
    // Without an upload path or a window, only the logging desktop is installed.
    if (upload.isEmpty() || !window) return;
    const std::string name = QFileInfo(upload).fileName().toStdString();
    // Polled: the upload starts once joined, the launch once the list holds the file.
    auto* timer = new QTimer(window);
    timer->setInterval(200);
    // uploading is the timer's own state: the first tick after joining starts the upload, and
    // later ticks look for the file.
    QObject::connect(timer, &QTimer::timeout, window, [&classroom, timer, name, uploading = false]() mutable {
        if (!classroom.isJoined()) return;
        LibraryFeature& library = classroom.features().library();
        if (!uploading) {
            uploading = true;
            logf("automation: uploading %s", name.c_str());
            library.acFileLibrary();
            library.acUploadNew(LibraryKind::Documents);
            return;
        }
        const auto& documents = library.entries(LibraryKind::Documents);
        for (std::size_t row = 0; row < documents.size(); ++row) {
            // Documents are matched by file name only.
            if (documents[row].info.FileName != name) continue;
            // Stopping first means the file is launched only once.
            timer->stop();
            logf("automation: launching %s", name.c_str());
            library.acLaunchResource(LibraryKind::Documents, static_cast<int>(row));
            return;
        }
    });
    timer->start();
}

}  // namespace veltrin
