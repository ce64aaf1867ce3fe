/*
 * Shows one kind of library in a tool window and forwards the user's clicks to the shared
 * LibraryFeature, which keeps all the state. The constructor builds a three-column table and
 * stacks it with a "No files" label and an upload panel. Reload, launch, delete, upload, close and
 * the tag filter each call a feature action tagged with this window's kind. The feature's
 * listChanged signal, filtered to this kind, rebuilds the rows through refresh().
 * uploadStateChanged calls refreshUpload(), which picks the visible page and updates the
 * byte-transfer bar; refresh() ends by calling it as well.
 */
#include "classroom/library/LibraryWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/Resources.h"

namespace veltrin {

namespace {

// The switch covers the three kinds; any other enum value falls through to an empty title.
QString title(LibraryKind kind) {
    switch (kind) {
        case LibraryKind::Documents: return QStringLiteral("Resource Library");
        case LibraryKind::WebLinks: return QStringLiteral("Web Links");
        case LibraryKind::Presentations: return QStringLiteral("Presentations");
    }
    return {};
}

// Presentations show CustomData as the page count. Other kinds show the size in whole kilobytes by
// integer division, so 2047 bytes shows as 1 KB and anything under 1024 bytes as 0 KB.
QString details(LibraryKind kind, const TFileInfo1& f) {
    if (kind == LibraryKind::Presentations) {
        return QStringLiteral("%1 pages, Uploaded by %2").arg(f.CustomData).arg(QString::fromStdString(f.UploadUser));
    }
    return QStringLiteral("Uploaded by %1, Size: %2 KB").arg(QString::fromStdString(f.UploadUser)).arg(f.FileSize / 1024);
}

// Prefers the named icon from the icon resource folder; when resourcePath gives an empty path, it
// falls back to the style's network icon for the web icon and its plain file icon for every other
// name.
QIcon iconFor(const QString& name, const QStyle* style) {
    const QString path = resourcePath(ResourceFolder::Icons, name);
    if (!path.isEmpty()) return QIcon(path);
    return style->standardIcon(name == QLatin1String("fi_www.png") ? QStyle::SP_DriveNetIcon : QStyle::SP_FileIcon);
}

}  // namespace

// The comparison is case-insensitive because the type is lower-cased first, so ".PDF" gives
// "fi_pdf.png". The web types, including "www" without a dot, only match when webTypes is set;
// otherwise they end as "fi_any.png".
QString libraryIconName(const std::string& fileType, bool webTypes) {
    const QString t = QString::fromStdString(fileType).toLower();
    if (t == QLatin1String(".pdf")) return QStringLiteral("fi_pdf.png");
    if (t == QLatin1String(".doc") || t == QLatin1String(".docx")) return QStringLiteral("fi_doc.png");
    if (t == QLatin1String(".ppt") || t == QLatin1String(".pptx")) return QStringLiteral("fi_ppt.png");
    if (t == QLatin1String(".txt")) return QStringLiteral("fi_txt.png");
    if (webTypes && (t == QLatin1String(".www") || t == QLatin1String("www") || t == QLatin1String(".htm") ||
                     t == QLatin1String(".html"))) {
        return QStringLiteral("fi_www.png");
    }
    return QStringLiteral("fi_any.png");
}

// Qt::Tool makes this a tool window of the parent. The object name carries the kind's enum value,
// so each library window can be found apart from the others.
LibraryWindow::LibraryWindow(LibraryFeature& feature, LibraryKind kind, QWidget* parent)
    : QWidget(parent, Qt::Tool), feature_(feature), kind_(kind) {
    setObjectName(QStringLiteral("libraryWindow%1").arg(static_cast<int>(kind)));
    setWindowTitle(title(kind));
    resize(560, 420);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    // Only the presentations window gets the tag filter. The other kinds get a stretch, which
    // keeps Reload at the right edge.
    if (kind == LibraryKind::Presentations) {
        tagEdit_ = new QLineEdit(this);
        tagEdit_->setObjectName(QStringLiteral("tagFilter"));
        tagEdit_->setPlaceholderText(QStringLiteral("Tag"));
        auto* remove = new QPushButton(QStringLiteral("Remove Filter"), this);
        top->addWidget(tagEdit_, 1);
        top->addWidget(remove);
        // textEdited fires only for the user's typing, not for programmatic changes. The clear()
        // in the Remove Filter handler therefore sends no tag edit; the feature hears only
        // acRemoveFilter.
        connect(tagEdit_, &QLineEdit::textEdited, &feature_, &LibraryFeature::acTagEditChanged);
        connect(remove, &QPushButton::clicked, this, [this] {
            tagEdit_->clear();
            feature_.acRemoveFilter();
        });
    } else {
        top->addStretch(1);
    }
    auto* reload = new QPushButton(QStringLiteral("Reload"), this);
    reload->setObjectName(QStringLiteral("reload"));
    top->addWidget(reload);
    connect(reload, &QPushButton::clicked, this, [this] { feature_.acReload(kind_); });
    layout->addLayout(top);

    // Three columns indexed by the Column enum. Hidden headers, no editing and no selection make
    // the table act as a list of clickable rows.
    table_ = new QTableWidget(0, 3, this);
    table_->horizontalHeader()->hide();
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    table_->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setIconSize(QSize(32, 32));
    table_->setWordWrap(true);
    // A row index is passed to the feature as a position in its entries list for this kind.
    // Moderator status is checked at click time, so a click on the hidden or blank delete cell
    // does nothing for others.
    connect(table_, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == LaunchColumn) feature_.acLaunchResource(kind_, row);
        if (column == DeleteColumn && feature_.isModerator()) feature_.acDeleteResource(kind_, row);
    });

    // The page order is the table, then the no-files label, then the upload panel; refreshUpload
    // switches between them by widget.
    pages_ = new QStackedWidget(this);
    pages_->addWidget(table_);
    noFiles_ = new QLabel(QStringLiteral("No files"), this);
    noFiles_->setObjectName(QStringLiteral("noFilesPanel"));
    // noFiles_ is stored as a plain QWidget, so it is cast back to the QLabel it was created as in
    // order to centre its text.
    static_cast<QLabel*>(noFiles_)->setAlignment(Qt::AlignCenter);
    pages_->addWidget(noFiles_);
    uploadPanel_ = new QWidget(this);
    uploadPanel_->setObjectName(QStringLiteral("uploadPanel"));
    auto* up = new QVBoxLayout(uploadPanel_);
    up->addStretch(1);
    up->addWidget(new QLabel(QStringLiteral("Uploading..."), uploadPanel_));
    progress_ = new QProgressBar(uploadPanel_);
    progress_->setRange(0, 100);
    up->addWidget(progress_);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), uploadPanel_);
    cancel->setObjectName(QStringLiteral("cancelUpload"));
    up->addWidget(cancel, 0, Qt::AlignHCenter);
    up->addStretch(1);
    connect(cancel, &QPushButton::clicked, &feature_, &LibraryFeature::cancelPresentationUpload);
    pages_->addWidget(uploadPanel_);
    layout->addWidget(pages_, 1);

    // The byte-transfer bar stays hidden until refreshUpload finds a long transfer.
    bytes_ = new QProgressBar(this);
    bytes_->setObjectName(QStringLiteral("transferProgress"));
    bytes_->hide();
    layout->addWidget(bytes_);

    auto* bottom = new QHBoxLayout;
    // In the web links window only moderators get the add button, which there adds the current
    // link. Every other kind always gets "Upload New".
    if (kind != LibraryKind::WebLinks || feature_.isModerator()) {
        auto* add = new QPushButton(kind == LibraryKind::WebLinks ? QStringLiteral("Add Current Link")
                                                                  : QStringLiteral("Upload New"),
                                    this);
        add->setObjectName(QStringLiteral("uploadNew"));
        connect(add, &QPushButton::clicked, this, [this] { feature_.acUploadNew(kind_); });
        bottom->addWidget(add);
    }
    bottom->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, [this] { feature_.acClose(kind_); });
    bottom->addWidget(close);
    layout->addLayout(bottom);

    // The feature serves every library kind, so list changes for the other windows are ignored
    // here.
    connect(&feature_, &LibraryFeature::listChanged, this, [this](LibraryKind k) {
        if (k == kind_) refresh();
    });
    connect(&feature_, &LibraryFeature::uploadStateChanged, this, &LibraryWindow::refreshUpload);
    // The initial refresh fills the table and picks the starting page before the window is first
    // shown.
    refresh();
}

// Centres the window over the parent's centre in global coordinates. Without a parent the window
// keeps its position. raise() brings an already open window to the front.
void LibraryWindow::showCentred() {
    if (QWidget* over = parentWidget()) {
        const QPoint centre = over->mapToGlobal(over->rect().center());
        move(centre - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
}

// Rebuilds every row from the feature's current entries, with painting suspended during the
// rebuild. setRowCount trims or extends the table, and setItem replaces each cell, with the table
// taking ownership of the new items.
void LibraryWindow::refresh() {
    const auto& entries = feature_.entries(kind_);
    // Web page types get their own icon in the documents and links windows only.
    const bool web = kind_ != LibraryKind::Presentations;
    const bool moderator = feature_.isModerator();
    table_->setUpdatesEnabled(false);
    table_->setRowCount(static_cast<int>(entries.size()));
    for (int row = 0; row < static_cast<int>(entries.size()); ++row) {
        const TFileInfo1& f = entries[static_cast<std::size_t>(row)].info;
        QString text = QString::fromStdString(f.FileName) + QLatin1Char('\n') + details(kind_, f);
        if (kind_ == LibraryKind::Presentations && !f.GroupName.empty()) {
            text += QStringLiteral("  ") + QString::fromStdString(f.GroupName);
        }
        auto* name = new QTableWidgetItem(iconFor(libraryIconName(f.FileType, web), style()), text);
        table_->setItem(row, NameColumn, name);
        table_->setItem(row, LaunchColumn, new QTableWidgetItem(QStringLiteral("Launch")));
        table_->setItem(row, DeleteColumn, new QTableWidgetItem(moderator ? QStringLiteral("Delete") : QString()));
    }
    table_->setColumnHidden(DeleteColumn, !moderator);
    table_->setUpdatesEnabled(true);
    // An emptied or filled list can change which page should show, so the page choice is redone
    // after each rebuild.
    refreshUpload();
}

// Only presentations use the upload and no-files pages, and an active upload wins over an empty
// list. Documents and links always show the table, even when it is empty.
void LibraryWindow::refreshUpload() {
    if (kind_ == LibraryKind::Presentations && feature_.uploading()) {
        pages_->setCurrentWidget(uploadPanel_);
        progress_->setValue(feature_.uploadProgress());
    } else if (kind_ == LibraryKind::Presentations && feature_.entries(kind_).empty()) {
        pages_->setCurrentWidget(noFiles_);
    } else {
        pages_->setCurrentWidget(table_);
    }
    // The transfer bar shows only while the feature reports a long transfer.
    const std::int64_t total = feature_.transferTotal();
    const bool show = feature_.transferIsLong();
    bytes_->setVisible(show);
    if (show) {
        // Kilobytes keep large files inside the bar's int range.
        bytes_->setRange(0, static_cast<int>(total / 1024 + 1));
        bytes_->setValue(static_cast<int>(feature_.transferDone() / 1024));
    }
}

}  // namespace veltrin
