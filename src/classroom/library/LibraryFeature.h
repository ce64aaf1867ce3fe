#pragma once

#include <QObject>
#include <QPointer>
#include <QImage>
#include <QString>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classroom/library/LibraryTransfers.h"
#include "classroom/library/PresentationSlides.h"
#include "session/features/LibraryEntryPoints.h"

class QWidget;

namespace veltrin {

class LibraryDesktop;
class LibraryWindow;
class MainThreadGate;
class SessionContext;

// The three kinds of library window, by the type the server's delete and launch commands use.
enum class LibraryKind { Documents = 0, WebLinks = 2, Presentations = 4 };

// The room's resource library: its three lists, adding, deleting and launching resources, the
// document launch requests of moderators, downloads into the user's Downloads folder and the
// upload of PDF files as slide presentations. Transfers run on threads of their own and report
// back through the classroom's main-thread gate; windows only show this state.
class LibraryFeature final : public QObject, public LibraryEntryPoints {
    Q_OBJECT
public:
    struct Entry {
        TFileInfo1 info;  // documents and links fill the common fields only
    };

    LibraryFeature(SessionContext& context, LibraryDesktop& desktop, PresentationSlides& slides, QWidget* windowParent);
    ~LibraryFeature() override;

    void setDesktop(LibraryDesktop& desktop) { desktop_ = &desktop; }
    // Worker threads reach the main thread through this; set once the classroom is linked.
    void setGate(std::shared_ptr<MainThreadGate> gate) { gate_ = std::move(gate); }
    // The guided browser's address field and its navigation (the web links' source and target).
    void setBrowser(std::function<QString()> address, std::function<void(const QString&)> navigate) {
        browserAddress_ = std::move(address);
        navigate_ = std::move(navigate);
    }

    // ---- entry points (main thread)
    void Safe_LoadSharedDocs(const std::vector<TFileInfo>& files) override;
    void Safe_LoadInternetLinks(const std::vector<TFileInfo>& links) override;
    void Safe_LoadPresentations(const std::vector<TFileInfo1>& presentations) override;
    void Safe_DisplayDocOpenRequest(const std::string& fileName, int userId, const std::string& details) override;

    // ---- the tool bar
    void acFileLibrary();
    void acWebViewLibrary();
    void acPresentations();

    // ---- window actions
    void acReload(LibraryKind kind);
    void acTagEditChanged(const QString& tag);
    void acRemoveFilter();
    void acDeleteResource(LibraryKind kind, int row);
    void acLaunchResource(LibraryKind kind, int row);
    void acUploadNew(LibraryKind kind);
    void cancelPresentationUpload() { cancelUpload_ = true; }
    void acClose(LibraryKind kind);

    // Stores the picture of the current board into the presentations as a one-slide presentation.
    void StoreCurrentBoardToPresentations(const QImage& board);

    // Downloads a library file into Downloads and opens it, on a thread of its own.
    void DownloadRemoteFile(const std::string& fileName);

    // The classroom ends: transfers are cancelled and their threads joined.
    void end();
    void resetForJoin();

    const std::vector<Entry>& entries(LibraryKind kind) const { return lists_[index(kind)]; }
    bool windowOpened(LibraryKind kind) const { return opened_[index(kind)]; }
    LibraryWindow* window(LibraryKind kind) const;
    const QString& tagFilter() const { return tag_; }
    bool uploading() const { return uploading_; }
    int uploadProgress() const { return progress_; }
    // Bytes of the transfer under way, for a progress bar; total 0 when none.
    std::int64_t transferDone() const { return transferDone_; }
    std::int64_t transferTotal() const { return transferTotal_; }
    // A transfer has run for over a second: its byte progress is worth a bar.
    bool transferIsLong() const;
    std::size_t runningTransfers() const { return transfers_.threadCount(); }
    bool isModerator() const;

signals:
    void listChanged(LibraryKind kind);
    void uploadStateChanged();

private:
    static std::size_t index(LibraryKind kind) { return static_cast<std::size_t>(kind) / 2; }
    void showWindow(LibraryKind kind);
    void setList(LibraryKind kind, std::vector<Entry> entries);
    void setTransferProgress(std::int64_t done, std::int64_t total);
    // Runs `work` on the main thread, unless this feature has gone by then.
    void toMain(std::function<void(LibraryFeature&)> work);
    void uploadDocument(const QString& path);
    void uploadPresentation(const QString& path);
    void downloadAndOpen(const std::string& fileName, std::function<void(LibraryFeature&)> afterSuccess);
    bool refuseNonAscii(const QString& path);
    std::string host() const;
    int port() const;

    SessionContext& context_;
    LibraryDesktop* desktop_;
    PresentationSlides& slides_;
    QPointer<QWidget> windowParent_;
    std::shared_ptr<MainThreadGate> gate_;
    std::function<QString()> browserAddress_;
    std::function<void(const QString&)> navigate_;
    std::array<std::vector<Entry>, 3> lists_;
    std::array<bool, 3> opened_{};
    std::array<QPointer<LibraryWindow>, 3> windows_;
    QString tag_;
    bool uploading_ = false;
    int progress_ = 0;
    std::atomic<bool> cancelUpload_{false};
    std::int64_t transferDone_ = 0;
    std::int64_t transferTotal_ = 0;
    std::chrono::steady_clock::time_point transferStarted_;
    LibraryTransfers transfers_;
};

}  // namespace veltrin
