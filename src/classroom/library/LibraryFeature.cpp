/*
 * Keeps the room's three resource lists and turns window actions into server commands, uploads and
 * downloads. Lists arrive through the Safe_ entry points on the main thread and are stored only
 * for kinds whose window has been opened; actions send commands over the live connection and
 * usually re-request the list afterwards. Each upload or download runs as a LibraryTransfers task
 * on its own thread, with copies of everything it needs, and registers its connection through
 * Attached so that end() can cancel it. Results come back only through toMain, and a task that
 * sees the transfers stopping returns without touching the feature.
 */
#include "classroom/library/LibraryFeature.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <ctime>

#include "classroom/MainThreadGate.h"
#include "classroom/SessionContext.h"
#include "classroom/SettingsAdapters.h"
#include "classroom/library/LibraryDesktop.h"
#include "classroom/library/LibraryWindow.h"
#include "core/DefaultFlags.h"
#include "core/SessionParameters.h"
#include "core/UserInterface.h"
#include "core/VeltrinTools.h"
#include "library/FileDownloader.h"
#include "library/FileUploader.h"
#include "library/slides/PresentationUpload.h"
#include "session/OutgoingCommands.h"
#include "wire/Handshake.h"

namespace veltrin {

namespace {

constexpr double kUploadToastSeconds = 3.0;
constexpr double kShortToastSeconds = 2.0;
constexpr double kStartToastSeconds = 1.5;

const QString kUploadFailedTitle = QStringLiteral("File upload has failed");
const QString kUploadFailedText = QStringLiteral("Your file did not upload properly. Please try again.");

// Copies the shared fields from the presentation record into the shorter record that the delete
// and force-content commands take; longForm below does the reverse, and any other TFileInfo1
// fields keep their defaults.
TFileInfo shortForm(const TFileInfo1& f) {
    TFileInfo s;
    s.ID = f.ID;
    s.FileName = f.FileName;
    s.OriginalName = f.OriginalName;
    s.FileSize = f.FileSize;
    s.FileType = f.FileType;
    s.Comment1 = f.Comment1;
    s.UploadUser = f.UploadUser;
    s.UploadDateTime = f.UploadDateTime;
    s.CustomData = f.CustomData;
    return s;
}

TFileInfo1 longForm(const TFileInfo& f) {
    TFileInfo1 l;
    l.ID = f.ID;
    l.FileName = f.FileName;
    l.OriginalName = f.OriginalName;
    l.FileSize = f.FileSize;
    l.FileType = f.FileType;
    l.Comment1 = f.Comment1;
    l.UploadUser = f.UploadUser;
    l.UploadDateTime = f.UploadDateTime;
    l.CustomData = f.CustomData;
    return l;
}

// A connection the transfer threads register, so that closing the classroom can cancel it.
class Attached {
public:
    // Registration lasts exactly as long as this object. It is built after the connection and
    // destroyed before it, so stopAll() is never handed a connection that no longer exists.
    Attached(LibraryTransfers& transfers, FileTransferConnection& c) : transfers_(transfers), c_(c) {
        transfers_.attach(&c_);
    }
    ~Attached() { transfers_.detach(&c_); }
    Attached(const Attached&) = delete;
    Attached& operator=(const Attached&) = delete;

private:
    LibraryTransfers& transfers_;
    FileTransferConnection& c_;
};

// The slides of one presentation go up on one connection, kept open between them.
class UploaderSink final : public SlideSink {
public:
    // Every slide of a presentation goes through this one uploader with the same room, user and
    // name; the slide code decides on each call whether the connection closes at the end.
    UploaderSink(FileUploader& uploader, std::int32_t room, std::int32_t uid, std::string fullName)
        : uploader_(uploader), room_(room), uid_(uid), fullName_(std::move(fullName)) {}
    int upload(const std::string& path, const std::string& comment, const std::string& group, int docType,
               std::int32_t custom, bool disconnectOnEnd) override {
        return uploader_.UploadFile(path, comment, group, room_, docType, custom, uid_, fullName_, disconnectOnEnd);
    }

private:
    FileUploader& uploader_;
    std::int32_t room_;
    std::int32_t uid_;
    std::string fullName_;
};

}  // namespace

LibraryFeature::LibraryFeature(SessionContext& context, LibraryDesktop& desktop, PresentationSlides& slides,
                               QWidget* windowParent)
    : context_(context), desktop_(&desktop), slides_(slides), windowParent_(windowParent) {}

// Transfers are stopped and joined first, because their threads capture this. Windows are then
// deleted through their guarded pointers, which are null for any window already gone.
LibraryFeature::~LibraryFeature() {
    end();
    for (auto& w : windows_) delete w.data();
}

void LibraryFeature::end() { transfers_.stopAll(); }

// Only the stored entries are dropped. The opened_ flags and windows stay, so lists still arrive
// for windows that were opened earlier.
void LibraryFeature::resetForJoin() {
    for (auto& list : lists_) list.clear();
}

// Any user type other than 0 counts as a moderator here.
bool LibraryFeature::isModerator() const { return context_.ownUserType() != 0; }

std::string LibraryFeature::host() const { return context_.session().Host.toStdString(); }
int LibraryFeature::port() const { return context_.session().ConnectedPort; }

LibraryWindow* LibraryFeature::window(LibraryKind kind) const { return windows_[index(kind)].data(); }

// With no gate set yet, the work is dropped. The QPointer is checked when the posted call runs on
// the main thread, so a feature destroyed in the meantime is skipped rather than used.
void LibraryFeature::toMain(std::function<void(LibraryFeature&)> work) {
    if (!gate_) return;
    QPointer<LibraryFeature> self(this);
    gate_->post([self, work = std::move(work)] {
        if (self) work(*self);
    });
}

// The start time is taken only when a transfer begins, that is when the stored total goes from 0
// to a positive value. Callers pass (0, 0) when a transfer ends, so the next one restarts the
// clock; for example, (0, 5000) after (0, 0) stamps the time, and a later (2000, 5000) keeps it.
void LibraryFeature::setTransferProgress(std::int64_t done, std::int64_t total) {
    if (transferTotal_ == 0 && total > 0) transferStarted_ = std::chrono::steady_clock::now();
    transferDone_ = done;
    transferTotal_ = total;
    emit uploadStateChanged();
}

// Example: 4000 of 10000 bytes at 1.5 s after the stamp gives true; a total of 0, or 0.8 s
// elapsed, gives false.
bool LibraryFeature::transferIsLong() const {
    return transferTotal_ > 0 && std::chrono::steady_clock::now() - transferStarted_ > std::chrono::seconds(1);
}

// ---- lists

void LibraryFeature::setList(LibraryKind kind, std::vector<Entry> entries) {
    // Lists for a kind whose window has never been shown are discarded. index() halves the kind's
    // value, so WebLinks (2) uses slot 1 and Presentations (4) uses slot 2.
    if (!opened_[index(kind)]) return;
    lists_[index(kind)] = std::move(entries);
    emit listChanged(kind);
}

// Documents and links arrive in the short form and are widened into entries, so all three lists
// share one entry type.
void LibraryFeature::Safe_LoadSharedDocs(const std::vector<TFileInfo>& files) {
    std::vector<Entry> entries;
    entries.reserve(files.size());
    for (const auto& f : files) entries.push_back({longForm(f)});
    setList(LibraryKind::Documents, std::move(entries));
}

void LibraryFeature::Safe_LoadInternetLinks(const std::vector<TFileInfo>& links) {
    std::vector<Entry> entries;
    entries.reserve(links.size());
    for (const auto& f : links) entries.push_back({longForm(f)});
    setList(LibraryKind::WebLinks, std::move(entries));
}

void LibraryFeature::Safe_LoadPresentations(const std::vector<TFileInfo1>& presentations) {
    std::vector<Entry> entries;
    entries.reserve(presentations.size());
    for (const auto& p : presentations) entries.push_back({p});
    setList(LibraryKind::Presentations, std::move(entries));
}

// ---- windows

void LibraryFeature::showWindow(LibraryKind kind) {
    // The kind is marked opened before any reload is sent, so setList accepts the reply. The
    // window is built once and reused; its QPointer goes null if it is destroyed elsewhere, and
    // the next show then builds a new one.
    opened_[index(kind)] = true;
    auto& w = windows_[index(kind)];
    if (!w) w = new LibraryWindow(*this, kind, windowParent_);
    w->showCentred();
}

void LibraryFeature::acFileLibrary() {
    showWindow(LibraryKind::Documents);
    if (OutgoingCommands* c = context_.liveConnection()) c->send_LoadSharedDocs();
}

void LibraryFeature::acWebViewLibrary() {
    // Web links are refused outright when the context disallows the board, before the window is
    // shown or opened_ is set.
    if (!context_.boardAllowed()) return;
    showWindow(LibraryKind::WebLinks);
    if (OutgoingCommands* c = context_.liveConnection()) c->send_LoadInternetLinks();
}

void LibraryFeature::acPresentations() {
    showWindow(LibraryKind::Presentations);
    if (OutgoingCommands* c = context_.liveConnection()) {
        // Opening presentations resets the view to 0 and asks for the whole list with an empty
        // tag, whatever filter tag_ still holds; only acReload uses tag_.
        c->send_SetCurrentView(0);
        c->send_LoadPresentationsWithTag("", 0);
    }
}

void LibraryFeature::acReload(LibraryKind kind) {
    // With no live connection nothing is sent, and the shown list stays as it was.
    OutgoingCommands* c = context_.liveConnection();
    if (c == nullptr) return;
    switch (kind) {
        case LibraryKind::Documents: c->send_LoadSharedDocs(); break;
        case LibraryKind::WebLinks: c->send_LoadInternetLinks(); break;
        case LibraryKind::Presentations: c->send_LoadPresentationsWithTag(tag_.toStdString(), 0); break;
    }
}

void LibraryFeature::acTagEditChanged(const QString& tag) {
    tag_ = tag;
    acReload(LibraryKind::Presentations);
}

void LibraryFeature::acRemoveFilter() {
    tag_.clear();
    // listChanged is emitted before the reload so the window can redraw with the empty filter at
    // once; the list itself is replaced only when the server answers.
    emit listChanged(LibraryKind::Presentations);
    acReload(LibraryKind::Presentations);
}

void LibraryFeature::acClose(LibraryKind kind) {
    if (auto* w = window(kind)) w->hide();
}

void LibraryFeature::acDeleteResource(LibraryKind kind, int row) {
    const auto& list = lists_[index(kind)];
    // Out-of-range rows and non-moderators return silently. The entry is copied into a local, so
    // it stays valid however the list changes afterwards.
    if (row < 0 || static_cast<std::size_t>(row) >= list.size() || !isModerator()) return;
    const TFileInfo entry = shortForm(list[static_cast<std::size_t>(row)].info);
    const int answer = context_.ui().showMessage(
        QStringLiteral("Delete This Resource?"),
        QStringLiteral("You are about to delete a resource from your virtual classroom. This action cannot be "
                       "undone. Please confirm."),
        {QStringLiteral("No"), QStringLiteral("Yes, Delete")}, MessageStyle::Warning);
    // The answer is the index of the pressed button: 1 is "Yes, Delete", while 0 or any other
    // value leaves the resource in place.
    if (answer != 1) return;
    if (OutgoingCommands* c = context_.liveConnection()) c->send_DeleteResource(entry, static_cast<std::int32_t>(kind));
    // The reload is sent even when the delete itself could not be sent, so the list is refreshed
    // either way.
    acReload(kind);
}

void LibraryFeature::acLaunchResource(LibraryKind kind, int row) {
    const auto& list = lists_[index(kind)];
    if (row < 0 || static_cast<std::size_t>(row) >= list.size()) return;
    const TFileInfo1 entry = list[static_cast<std::size_t>(row)].info;
    switch (kind) {
        case LibraryKind::Documents:
            // Attendees are asked to open the document, and this client also downloads and opens
            // its own copy. The download runs on its own thread, so the window closes at once.
            if (OutgoingCommands* c = context_.liveConnection()) c->send_ForceContent(shortForm(entry), 0);
            context_.Safe_DisplayToast("A file launch request has been sent to the attendees.", kShortToastSeconds);
            DownloadRemoteFile(entry.FileName);
            break;
        case LibraryKind::WebLinks: {
            QString url = QString::fromStdString(entry.FileName);
            bool hasScheme = false;
            for (const char* scheme : {"http://", "https://", "ftp://", "ftps://"}) {
                hasScheme = hasScheme || url.contains(QLatin1String(scheme));
            }
            if (!hasScheme) url = QStringLiteral("http://") + url;
            if (navigate_) navigate_(url);
            break;
        }
        case LibraryKind::Presentations: {
            const auto presentation = PresentationSlides::fromEntry(entry);
            // The presentation bar is shown before slide 0 is launched.
            slides_.ShowPresentatoinBar(presentation);
            slides_.LaunchSlide(presentation, 0);
            break;
        }
    }
    // Every kind closes its window after launching, even when nothing could be sent.
    acClose(kind);
}

// Returns true, after warning the user, on the first character above 0x7F. The whole path is
// checked, folders included, so a path with an accented letter anywhere is refused while
// "notes.pdf" passes.
bool LibraryFeature::refuseNonAscii(const QString& path) {
    for (const QChar c : path) {
        if (c.unicode() > 0x7f) {
            context_.ui().showMessage(QStringLiteral("Unsupported Name of File"),
                                      QStringLiteral("The file name contains unsupported characters. Please rename "
                                                     "your file and try again."),
                                      {QStringLiteral("OK")}, MessageStyle::Warning);
            return true;
        }
    }
    return false;
}

void LibraryFeature::acUploadNew(LibraryKind kind) {
    if (kind == LibraryKind::WebLinks) {
        // The link to add is whatever the browser's address field holds, trimmed. Without a
        // browser set, or with a blank field, a toast says so and nothing is sent.
        const QString address = browserAddress_ ? browserAddress_().trimmed() : QString();
        if (address.isEmpty()) {
            context_.Safe_DisplayToast("No URL available in the address bar.", kShortToastSeconds);
            return;
        }
        if (OutgoingCommands* c = context_.liveConnection()) {
            c->send_UploadInternetLink(address.toStdString(), context_.clientRecord().FullName);
        }
        acReload(kind);
        return;
    }
    // Only one presentation upload runs at a time: a second request is ignored while uploading_ is
    // set, and the finishing task clears it. Document uploads have no such limit.
    if (kind == LibraryKind::Presentations && uploading_) return;
    // Presentations offer only PDF files; documents accept any type.
    const auto path = desktop_->selectFileToUpload(kind == LibraryKind::Presentations ? QStringList{QStringLiteral("pdf")}
                                                                                     : QStringList{});
    if (!path || refuseNonAscii(*path)) return;
    if (kind == LibraryKind::Documents) {
        uploadDocument(*path);
    } else {
        uploadPresentation(*path);
    }
}

void LibraryFeature::uploadDocument(const QString& path) {
    context_.Safe_DisplayToast("The upload has started. Your file will be available once the upload completes.",
                               kUploadToastSeconds);
    // Every value the thread needs is copied into the lambda here on the main thread, so the task
    // never reads the context itself.
    const std::string file = path.toStdString();
    const std::string name = QFileInfo(path).fileName().toStdString();
    const std::int32_t room = context_.clientRecord().RoomIndex;
    const std::int32_t uid = context_.ownUid();
    const std::string fullName = context_.clientRecord().FullName;
    const SocksProxy proxy = connectorSettingsFrom(context_.settings()).proxy;
    transfers_.start("FileUploader", [this, file, name, room, uid, fullName, proxy, h = host(), p = port()] {
        FileUploader uploader(h, p, proxy);
        // Progress is reported from the transfer thread and applied to the feature on the main
        // thread.
        uploader.setProgress([this](std::int64_t done, std::int64_t total) {
            toMain([done, total](LibraryFeature& f) { f.setTransferProgress(done, total); });
        });
        Attached attached(transfers_, uploader);
        // The file's own name goes as the comment, with an empty group, and true closes the
        // connection after this single file.
        const int result = uploader.UploadFile(file, name, "", room, 0, 0, uid, fullName, true);
        // Once stopAll() has begun, the feature may be going away, so the task returns without
        // posting anything.
        if (transfers_.stopping()) return;
        toMain([result](LibraryFeature& f) {
            // Progress is cleared and the list reloaded whether or not the upload worked; 0 is the
            // only success.
            f.setTransferProgress(0, 0);
            f.acReload(LibraryKind::Documents);
            if (result != 0) {
                f.context_.ui().showMessage(kUploadFailedTitle, kUploadFailedText, {QStringLiteral("OK")},
                                            MessageStyle::Warning);
            } else {
                f.context_.Safe_DisplayToast("Your file has been succesfully uploaded into your library.",
                                             kUploadToastSeconds);
            }
        });
    });
}

void LibraryFeature::uploadPresentation(const QString& path) {
    // The upload state is set before the task starts, so the window shows it and a second request
    // is refused at once. cancelUpload_ is cleared here and passed by address, so
    // cancelPresentationUpload() on the main thread reaches the slide code.
    uploading_ = true;
    progress_ = 0;
    cancelUpload_ = false;
    emit uploadStateChanged();
    PresentationJob job;
    job.pdfPath = path;
    job.group = tag_.toStdString();
    job.quality = context_.settings().defSlideUploadQuality();
    job.comment = presentationName(context_.ownUid(), context_.clientRecord().RoomIndex, std::time(nullptr));
    job.cancel = &cancelUpload_;
    const std::int32_t room = context_.clientRecord().RoomIndex;
    const std::int32_t uid = context_.ownUid();
    const std::string fullName = context_.clientRecord().FullName;
    const SocksProxy proxy = connectorSettingsFrom(context_.settings()).proxy;
    const QString base = VeltrinTools::getVeltrinTempDir();
    // The lambda is mutable because the task fills in workFolder and progress on its own copy of
    // the job.
    transfers_.start("PDFUploader", [this, job, room, uid, fullName, proxy, base, h = host(), p = port()]() mutable {
        // Slides and summary are written in a folder of this upload's own: another client on this
        // machine, or another user, cannot collide with them or plant links in their place.
        QTemporaryDir work(QDir(base).filePath(QStringLiteral("upload-XXXXXX")));
        // If the private folder cannot be made, the result stays a failed exchange and the general
        // failure message is shown.
        int result = kResultExchangeFailed;
        bool cancelled = false;
        // The folder and whatever is left in it are removed when work leaves scope, after the
        // uploader and sink are gone.
        if (work.isValid()) {
            job.workFolder = work.path();
            job.progress = [this](int percent) {
                toMain([percent](LibraryFeature& f) {
                    f.progress_ = percent;
                    emit f.uploadStateChanged();
                });
            };
            FileUploader uploader(h, p, proxy);
            Attached attached(transfers_, uploader);
            UploaderSink sink(uploader, room, uid, fullName);
            result = uploadPdfAsSlides(job, sink, &cancelled);
        }
        if (transfers_.stopping()) return;
        toMain([result, cancelled](LibraryFeature& f) {
            // On every outcome uploading_ is cleared and the list reloaded. A cancelled upload
            // shows no message, an invalid PDF shows its own, and any other non-zero result shows
            // the general one.
            f.uploading_ = false;
            emit f.uploadStateChanged();
            f.acReload(LibraryKind::Presentations);
            if (cancelled) return;
            if (result == kInvalidPdf) {
                f.context_.ui().showMessage(
                    QStringLiteral("Invalid PDF File!"),
                    QStringLiteral("This file is either corrupt or of unsupported format. You can only upload PDF "
                                   "files. If your presentation is in another format (PPT, DOC, etc...) please, save "
                                   "your file as PDF and try again."),
                    {QStringLiteral("OK")}, MessageStyle::Warning);
            } else if (result != 0) {
                f.context_.ui().showMessage(kUploadFailedTitle, kUploadFailedText, {QStringLiteral("OK")},
                                            MessageStyle::Warning);
            }
        });
    });
}

void LibraryFeature::StoreCurrentBoardToPresentations(const QImage& board) {
    // Nothing is stored when the board is not allowed or the picture is null.
    if (!context_.boardAllowed() || board.isNull()) return;
    const std::int32_t room = context_.clientRecord().RoomIndex;
    const std::int32_t uid = context_.ownUid();
    const std::string fullName = context_.clientRecord().FullName;
    const std::time_t now = std::time(nullptr);
    const std::string comment = presentationName(uid, room, now);
    const SocksProxy proxy = connectorSettingsFrom(context_.settings()).proxy;
    const QString base = VeltrinTools::getVeltrinTempDir();
    transfers_.start("BoardStorer", [this, board, room, uid, fullName, now, comment, proxy, base, h = host(),
                                     p = port()] {
        static const std::string kGroup = "Stored Whiteboards";
        constexpr int kSlideType = 5;
        constexpr int kSummaryType = 4;
        QTemporaryDir work(QDir(base).filePath(QStringLiteral("board-XXXXXX")));
        FileUploader uploader(h, p, proxy);
        Attached attached(transfers_, uploader);
        int result = kResultExchangeFailed;
        if (work.isValid()) {
            // The board is painted over white in a format without alpha, so its transparent parts
            // come out white in the JPEG.
            QImage white(board.size(), QImage::Format_RGB32);
            white.fill(Qt::white);
            QPainter(&white).drawImage(0, 0, board);
            const QString slide = QDir(work.path()).filePath(QStringLiteral("Slide_1.jpg"));
            // Both files go over one connection: the slide is sent with false, which keeps it
            // open, and the summary with true, which closes it. If saving the JPEG fails, nothing
            // is uploaded and the result stays a failure.
            if (white.save(slide, "JPEG")) {
                result = uploader.UploadFile(slide.toStdString(), comment, kGroup, room, kSlideType, 1, uid, fullName,
                                             false);
            }
            QFile::remove(slide);
            const QString summary =
                QDir(work.path()).filePath(QStringLiteral("Whiteboard Snapshot - %1").arg(now - 978307200));
            QFile text(summary);
            // NewOnly makes the open fail if a file of that name already exists, and all 18 bytes
            // of the marker text must be written. A failure here after a good slide upload still
            // turns the result into a failure.
            if (result == 0 && text.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
                text.write("[Whiteboard Image]") == 18) {
                text.close();
                result = uploader.UploadFile(summary.toStdString(), comment, kGroup, room, kSummaryType, 1, uid,
                                             fullName, true);
            } else if (result == 0) {
                result = kResultExchangeFailed;
            }
            QFile::remove(summary);
        }
        // As with the other tasks, a stopping classroom gets no toast and the feature is not
        // touched.
        if (transfers_.stopping()) return;
        toMain([result](LibraryFeature& f) {
            if (result != 0) {
                f.context_.Safe_DisplayToast("Failed to store image to library.", kShortToastSeconds);
            } else {
                f.context_.Safe_DisplayToast("Image stored to library.", 1.0);
            }
        });
    });
}

// ---- downloads

void LibraryFeature::DownloadRemoteFile(const std::string& fileName) {
    downloadAndOpen(fileName, {});
}

void LibraryFeature::downloadAndOpen(const std::string& fileName, std::function<void(LibraryFeature&)> afterSuccess) {
    context_.Safe_DisplayToast("Starting Download", kStartToastSeconds);
    // The Downloads folder is looked up here, before the thread starts, so the thread gets only
    // copied values.
    const std::string folder = desktop_->downloadsFolder().toStdString();
    const std::int32_t room = context_.clientRecord().RoomIndex;
    const std::int32_t uid = context_.ownUid();
    const SocksProxy proxy = connectorSettingsFrom(context_.settings()).proxy;
    transfers_.start("FileDownloader", [this, fileName, folder, room, uid, proxy, afterSuccess, h = host(),
                                        p = port()] {
        FileDownloader downloader(h, p, proxy);
        downloader.setProgress([this](std::int64_t done, std::int64_t total) {
            toMain([done, total](LibraryFeature& f) { f.setTransferProgress(done, total); });
        });
        Attached attached(transfers_, downloader);
        std::string saved;
        // saved receives the path the file was written to. An empty path after success means
        // nothing is opened, though afterSuccess still runs.
        const int result = downloader.DownloadFile(fileName, folder, uid, room, &saved);
        if (transfers_.stopping()) return;
        // afterSuccess runs on the main thread and only when the result is 0; both callers in this
        // file pass an empty one.
        toMain([result, saved, afterSuccess](LibraryFeature& f) {
            f.setTransferProgress(0, 0);
            if (result != 0) {
                f.context_.Safe_DisplayToast("Failed to download this file. Please request the file from your host again.",
                                             kUploadToastSeconds);
                return;
            }
            f.context_.Safe_DisplayToast("Your file is in your Downloads folder. Openning...", kStartToastSeconds);
            if (!saved.empty()) f.desktop_->openFile(QString::fromStdString(saved));
            if (afterSuccess) afterSuccess(f);
        });
    });
}

void LibraryFeature::Safe_DisplayDocOpenRequest(const std::string& fileName, int userId, const std::string&) {
    const auto name = context_.fullNameOf(userId);
    // A request from a user the context cannot name is dropped, and no answer is sent.
    if (!name) return;
    const QString who = QString::fromStdString(*name);
    const int answer = context_.ui().showMessage(
        QStringLiteral("Document Open Request"),
        QStringLiteral("%1 requests you to open the following file %2.\n\nIf you trust %1 please click Yes, otherwise "
                       "click Cancel.")
            .arg(who, QString::fromStdString(fileName)),
        {QStringLiteral("Yes"), QStringLiteral("Cancel")}, MessageStyle::Informational);
    // Button 0 is "Yes"; Cancel, or any other answer, ignores the request without telling the
    // sender.
    if (answer != 0) return;
    downloadAndOpen(fileName, {});
    // The sender is told as soon as the download has started, not when it finishes, because
    // downloadAndOpen returns at once.
    if (OutgoingCommands* c = context_.liveConnection()) c->send_ContentDoneToUid(userId);
}

}  // namespace veltrin
