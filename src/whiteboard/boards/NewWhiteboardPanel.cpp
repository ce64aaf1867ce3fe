/*
 * A dialog that gathers the title, size and background of a new whiteboard into request_. The
 * Plain Color tab offers a background colour. The Image tab offers a numbered template or a
 * picture file, and whichever was chosen last becomes the preview. Create runs create(): a refusal
 * is shown in a warning box and the dialog stays open, otherwise the dialog is accepted. An
 * image's own dimensions replace the width and height fields.
 */
#include "whiteboard/boards/NewWhiteboardPanel.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/Resources.h"
#include "whiteboard/boards/BoardRules.h"

namespace veltrin::wb {

namespace {
constexpr int kTemplates = 6;
const char kNoImageText[] =
    "Unable to add whiteboard without image. Please select an image or try a plain color whiteboard.";
}  // namespace

NewWhiteboardPanel::NewWhiteboardPanel(QWidget* parent)
    : QDialog(parent),
      title_(new QLineEdit(this)),
      width_(new QSpinBox(this)),
      height_(new QSpinBox(this)),
      color_(new QPushButton(this)),
      tabs_(new QTabWidget(this)),
      previewLabel_(new QLabel(this)) {
    // The fields start at preset 1 and accept up to 16384 on each side.
    width_->setRange(0, 16384);
    height_->setRange(0, 16384);
    applyPreset(1);

    auto* presets = new QPushButton(tr("Preset Size"), this);
    auto* presetMenu = new QMenu(presets);
    // Tags 0 to 3 each get a menu entry labelled with its size, and choosing it calls applyPreset
    // with the same tag.
    for (int tag = 0; tag <= 3; ++tag) {
        const QSize size = *BoardRules::presetSize(tag);
        presetMenu->addAction(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()), this,
                              [this, tag] { applyPreset(tag); });
    }
    presets->setMenu(presetMenu);

    connect(color_, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(chosenColor_, this);
        // A cancelled colour dialog gives an invalid colour, which keeps the previous choice.
        if (c.isValid()) chosenColor_ = c;
    });

    auto* plain = new QWidget(tabs_);
    auto* plainLayout = new QFormLayout(plain);
    plainLayout->addRow(tr("Background"), color_);
    auto* image = new QWidget(tabs_);
    auto* imageLayout = new QVBoxLayout(image);
    auto* templates = new QComboBox(image);
    // Data 0 means no template, which chooseTemplate turns into an empty preview.
    templates->addItem(tr("No Template"), 0);
    for (int n = 1; n <= kTemplates; ++n) templates->addItem(tr("Template %1").arg(n), n);
    connect(templates, &QComboBox::currentIndexChanged, this,
            [this, templates] { chooseTemplate(templates->currentData().toInt()); });
    auto* file = new QPushButton(tr("Choose File…"), image);
    connect(file, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("Images (*.jpg *.png *.gif)"));
        // An empty path means the file dialog was cancelled.
        if (!path.isEmpty()) chooseFile(path);
    });
    previewLabel_->setFixedSize(240, 180);
    previewLabel_->setScaledContents(true);
    imageLayout->addWidget(templates);
    imageLayout->addWidget(file);
    imageLayout->addWidget(previewLabel_);
    tabs_->addTab(plain, tr("Plain Color"));
    tabs_->addTab(image, tr("Image"));

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("Create"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // create() answers a message only when it refuses.
        if (const auto refusal = create()) {
            QMessageBox box(QMessageBox::Warning, tr("No Image Selected"), *refusal, QMessageBox::Ok, this);
            box.exec();
            return;
        }
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(tr("Title"), title_);
    form->addRow(tr("Width"), width_);
    form->addRow(tr("Height"), height_);
    form->addRow(QString(), presets);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(tabs_);
    layout->addWidget(buttons);
}

void NewWhiteboardPanel::applyPreset(int tag) {
    // An unknown tag leaves both fields unchanged.
    if (const auto size = BoardRules::presetSize(tag)) {
        width_->setValue(size->width());
        height_->setValue(size->height());
    }
}

void NewWhiteboardPanel::setPreview(QImage image) {
    preview_ = std::move(image);
    previewLabel_->setPixmap(preview_.isNull() ? QPixmap() : QPixmap::fromImage(preview_));
}

void NewWhiteboardPanel::chooseTemplate(int tag) {
    if (tag <= 0) {
        setPreview(QImage());
        return;
    }
    // Tag 3, for example, reads wbtemplate_3.png; a missing file gives a null preview.
    setPreview(QImage(resourcePath(ResourceFolder::Templates, QStringLiteral("wbtemplate_%1.png").arg(tag))));
}

bool NewWhiteboardPanel::chooseFile(const QString& path) {
    QImage image(path);
    // An unreadable file keeps the previous preview and title, and the call answers false.
    if (image.isNull()) return false;
    setPreview(std::move(image));
    title_->setText(QFileInfo(path).fileName());
    return true;
}

void NewWhiteboardPanel::setImageTab(bool imageTab) { tabs_->setCurrentIndex(imageTab ? kImageTab : 0); }

std::optional<QString> NewWhiteboardPanel::create() {
    const bool imageTab = tabs_->currentIndex() == kImageTab;
    if (imageTab && preview_.isNull()) return tr(kNoImageText);
    // A preview left over from the Image tab is dropped, so a plain-colour board carries no image.
    if (!imageTab) setPreview(QImage());
    request_.title = title_->text().toStdString();
    request_.color = chosenColor_;
    request_.image = preview_;
    // With an image the board takes the image's size: an 800 x 600 picture gives 800 x 600
    // whatever the fields show.
    request_.width = preview_.isNull() ? width_->value() : preview_.width();
    request_.height = preview_.isNull() ? height_->value() : preview_.height();
    return std::nullopt;
}

}  // namespace veltrin::wb
