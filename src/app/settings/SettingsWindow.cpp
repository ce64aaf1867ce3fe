/*
 * Shows the stored DefaultFlags settings in a non-modal dialog with four tabs (connection, audio,
 * classroom, video), filled by load() when built and written back by apply(), which saves them and
 * closes. Only the speaker and microphone choices are written while the dialog is still open, and
 * they are passed straight to the session. SettingsSession supplies optional callbacks (device
 * list, connection state, own user type, microphone count sender, close notice, cameras), and each
 * one is checked for being set before it is called. Every way of closing ends in done(), which
 * calls the close callback and then emits windowClosed.
 */
#include "app/settings/SettingsWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/VideoSettingsPage.h"
#include "core/DefaultFlags.h"
#include "platform/media/KeyCodes.h"

namespace veltrin {
namespace {

// The pop-up entry whose tag equals `tag`, or -1.
int indexOfTag(const QComboBox* box, const QVariant& tag) {
    // A linear scan using QVariant equality, so a tag of 2 finds the "SOCKS 5" entry at index 2 in
    // the proxy pop-up.
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i) == tag) return i;
    return -1;
}

// Selects the entry of `tag`; a value no entry has is added, so that what is stored is shown and
// kept rather than replaced by the first entry.
void selectTag(QComboBox* box, const QVariant& tag, const QString& titleIfMissing) {
    // A value no entry has, such as a stored device id missing from today's list, is appended with
    // the given title and then selected.
    int index = indexOfTag(box, tag);
    if (index < 0) {
        box->addItem(titleIfMissing, tag);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

// Every control is named by its caption, for screen readers and tests alike.
template <typename W>
W* named(W* widget, const QString& caption) {
    // Object name and accessible name are both the translated caption, so findChild by caption
    // works only in the language in use.
    widget->setAccessibleName(caption);
    widget->setObjectName(caption);
    return widget;
}

QString keyName(int virtualKey) {
    // A key with no Qt counterpart comes back as 0 and is then shown as "Key N", where N is its
    // virtual key code.
    const int qtKey = qtKeyFromVirtualKey(virtualKey);
    const QString name = qtKey != 0 ? QKeySequence(qtKey).toString(QKeySequence::NativeText) : QString();
    return name.isEmpty() ? QObject::tr("Key %1").arg(virtualKey) : name;
}

}  // namespace

SettingsWindow::SettingsWindow(DefaultFlags& settings, SettingsSession session, QWidget* parent)
    : QDialog(parent), settings_(settings), session_(std::move(session)), tabs_(new QTabWidget(this)) {
    setWindowTitle(tr("Settings"));
    setAccessibleName(tr("Settings"));
    // Attached to the main window but not blocking it: the lesson goes on while settings change.
    setWindowModality(Qt::NonModal);
    setAttribute(Qt::WA_DeleteOnClose);
    // The order of these tabs sets the indices that selectTabForTag and currentTab work with, so
    // AudioTab, ClassroomTab and VideoTab must match it.
    tabs_->addTab(buildConnectionTab(), tr("Connection"));
    tabs_->addTab(buildAudioTab(), tr("Audio"));
    tabs_->addTab(buildClassroomTab(), tr("Classroom"));
    tabs_->addTab(buildVideoTab(), tr("Video"));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* reset = buttons->addButton(tr("Reset to defaults"), QDialogButtonBox::ResetRole);
    QPushButton* cancel = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* applyButton = buttons->addButton(tr("Apply"), QDialogButtonBox::AcceptRole);
    for (QPushButton* b : {reset, cancel, applyButton}) named(b, b->text());
    applyButton->setDefault(true);
    connect(applyButton, &QPushButton::clicked, this, &SettingsWindow::apply);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(reset, &QPushButton::clicked, this, &SettingsWindow::resetToDefaults);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(buttons);
    // Runs last because it fills every control, including the video page built by buildVideoTab.
    load();
}

QWidget* SettingsWindow::buildConnectionTab() {
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    proxyType_ = named(new QComboBox(page), tr("Proxy"));
    // The item data (0, 1, 2) is what defProxyType stores, and 0 turns the other proxy fields off.
    proxyType_->addItem(QStringLiteral("none"), 0);
    proxyType_->addItem(QStringLiteral("SOCKS 4"), 1);
    proxyType_->addItem(QStringLiteral("SOCKS 5"), 2);
    proxyAddress_ = named(new QLineEdit(page), tr("Proxy address"));
    proxyPort_ = named(new QSpinBox(page), tr("Proxy port"));
    // setValue clamps a stored port outside 1 to 65535 into this range, so Apply would then write
    // the clamped value.
    proxyPort_->setRange(1, 65535);
    proxyUser_ = named(new QLineEdit(page), tr("Proxy user"));
    proxyPassword_ = named(new QLineEdit(page), tr("Proxy password"));
    proxyPassword_->setEchoMode(QLineEdit::Password);
    form->addRow(tr("Proxy"), proxyType_);
    form->addRow(tr("Proxy address"), proxyAddress_);
    form->addRow(tr("Proxy port"), proxyPort_);
    form->addRow(tr("Proxy user"), proxyUser_);
    form->addRow(tr("Proxy password"), proxyPassword_);
    // load() also calls updateProxyFields itself, because this signal does not fire when the index
    // it sets is already the current one.
    connect(proxyType_, &QComboBox::currentIndexChanged, this, [this] { updateProxyFields(); });
    return page;
}

QWidget* SettingsWindow::buildAudioTab() {
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    speaker_ = named(new QComboBox(page), tr("Speaker"));
    microphone_ = named(new QComboBox(page), tr("Microphone"));
    pushToTalk_ = named(new QComboBox(page), tr("Push-to-talk key"));
    // Each entry's data is the virtual key that is stored, and its title comes from keyName.
    for (int key : pushToTalkKeys()) pushToTalk_->addItem(keyName(key), key);
    autoMic_ = named(new QCheckBox(tr("Automatic microphone level"), page), tr("Automatic microphone level"));
    mikesCount_ = named(new QComboBox(page), tr("Microphones at once"));
    // Tags 1 to 10, so a stored count above 10 only appears because selectTag adds it.
    for (int n = 1; n <= 10; ++n) mikesCount_->addItem(QString::number(n), n);
    form->addRow(tr("Speaker"), speaker_);
    form->addRow(tr("Microphone"), microphone_);
    form->addRow(tr("Push-to-talk key"), pushToTalk_);
    form->addRow(QString(), autoMic_);
    form->addRow(tr("Microphones at once"), mikesCount_);
    // A device takes effect at once, as the open session needs it, and is stored with its title.
    for (QComboBox* box : {speaker_, microphone_}) {
        const bool input = box == microphone_;
        // activated fires only on a user's choice, not on the setCurrentIndex calls in load, so
        // filling the dialog never rewrites these settings or switches the session's device.
        connect(box, &QComboBox::activated, this, [this, box, input](int index) {
            const int id = box->itemData(index).toInt();
            // Tag -1 is the "Default Device" entry, which is stored with an empty name.
            const QString title = id == -1 ? QString() : box->itemText(index);
            if (input) {
                settings_.setDefAudioInputDeviceId(id);
                settings_.setDefAudioInputDeviceName(title);
            } else {
                settings_.setDefAudioOutputDeviceId(id);
                settings_.setDefAudioOutputDeviceName(title);
            }
            if (session_.audioDeviceChosen) session_.audioDeviceChosen(input, id);
        });
    }
    return page;
}

QWidget* SettingsWindow::buildClassroomTab() {
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    // Adds a check box on its own row with no label, using its caption as its name.
    auto box = [&](const QString& caption) {
        auto* b = named(new QCheckBox(caption, page), caption);
        form->addRow(QString(), b);
        return b;
    };
    reminder_ = box(tr("Remind me to start the recorder"));
    recorderName_ = named(new QLineEdit(page), tr("Recorder name"));
    form->addRow(tr("Recorder name"), recorderName_);
    tips_ = box(tr("Show tips when entering"));
    beepEnter_ = box(tr("Sound when someone enters"));
    beepExit_ = box(tr("Sound when someone leaves"));
    beepMessages_ = box(tr("Sound on text messages"));
    beepMotions_ = box(tr("Sound on raised hands and other motions"));
    noticesInChat_ = box(tr("Show enter and leave notices in the chat"));
    slideQuality_ = named(new QComboBox(page), tr("Slide quality"));
    // Tag 0 stands for page size, and every other tag is a width in pixels.
    slideQuality_->addItem(tr("Page size"), 0);
    for (int q : {640, 800, 1024, 1280, 1600}) slideQuality_->addItem(tr("%1 pixels wide").arg(q), q);
    form->addRow(tr("Slide quality"), slideQuality_);
    return page;
}

QWidget* SettingsWindow::buildVideoTab() {
    // The page keeps its own controls; load() calls its reload() and apply() calls its apply().
    video_ = new VideoSettingsPage(settings_, this, session_.cameras);
    return video_;
}

const std::vector<int>& SettingsWindow::pushToTalkKeys() {
    static const std::vector<int> keys{122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
    return keys;
}

void SettingsWindow::fillDevices(QComboBox* box, bool input) {
    // Cleared first so that a repeated load() does not add the entries a second time.
    box->clear();
    std::vector<SettingsChoice> entries;
    if (session_.audioDevices) entries = session_.audioDevices(input);
    // Puts a -1 "Default Device" entry first unless the list already starts with one; with no
    // callback or an empty list it is the only entry.
    if (entries.empty() || entries.front().tag != QVariant(-1))
        entries.insert(entries.begin(), SettingsChoice{-1, QStringLiteral("Default Device")});
    for (const SettingsChoice& e : entries) box->addItem(e.title, e.tag);
}

void SettingsWindow::load() {
    settings_.LoadDefaultProperties();
    // An unknown stored proxy type falls back to the first entry, "none", instead of being added
    // the way selectTag would add it.
    proxyType_->setCurrentIndex(std::max(0, indexOfTag(proxyType_, settings_.defProxyType())));
    proxyAddress_->setText(settings_.defProxyAddress());
    proxyPort_->setValue(settings_.defProxyPort());
    proxyUser_->setText(settings_.defProxyUsername());
    proxyPassword_->setText(settings_.defProxyPassword());
    updateProxyFields();

    fillDevices(speaker_, false);
    fillDevices(microphone_, true);
    // A stored device that is missing now, for example an unplugged one, stays selected under its
    // stored name rather than being swapped for the default.
    selectTag(speaker_, settings_.defAudioOutputDeviceId(), settings_.defAudioOutputDeviceName());
    selectTag(microphone_, settings_.defAudioInputDeviceId(), settings_.defAudioInputDeviceName());
    selectTag(pushToTalk_, settings_.defPushToTalkKey(), keyName(settings_.defPushToTalkKey()));
    autoMic_->setChecked(settings_.defAutoMicSettings());
    // A stored count below 1 selects the existing "1" entry; a count of 12 has no entry and is
    // added with the title "12".
    selectTag(mikesCount_, std::max(1, settings_.defMikesCount()), QString::number(settings_.defMikesCount()));
    updateMikesCountEnabled();

    reminder_->setChecked(settings_.defRecordingReminder());
    recorderName_->setText(settings_.defRecordingRobotName());
    tips_->setChecked(settings_.defShowModeratorTips());
    beepEnter_->setChecked(settings_.defBeepOnEnter());
    beepExit_->setChecked(settings_.defBeepOnExit());
    beepMessages_->setChecked(settings_.defBeepOnMessages());
    beepMotions_->setChecked(settings_.defBeepOnMotions());
    noticesInChat_->setChecked(settings_.defShowNotificationsInChat());
    // A stored width that is not listed, for example 900, is added as "900" and kept as it is.
    selectTag(slideQuality_, settings_.defSlideUploadQuality(), QString::number(settings_.defSlideUploadQuality()));

    video_->reload();
}

void SettingsWindow::updateProxyFields() {
    const bool proxy = proxyType_->currentData().toInt() != 0;
    // The braced list must be typed explicitly, because pointers of different widget types cannot
    // be deduced as one element type.
    for (QWidget* w : std::initializer_list<QWidget*>{proxyAddress_, proxyPort_, proxyUser_, proxyPassword_})
        w->setEnabled(proxy);
}

void SettingsWindow::updateMikesCountEnabled() {
    // A missing callback counts as not connected, or as user type 0, and either one leaves the
    // control disabled.
    const bool connected = session_.connected && session_.connected();
    const int type = session_.ownUserType ? session_.ownUserType() : 0;
    mikesCount_->setEnabled(connected && settings_.defMikesCount() >= 1 && type > 0);
}

void SettingsWindow::selectTabForTag(int tag) {
    // Any other tag leaves the current tab as it is.
    switch (tag) {
    case 702: tabs_->setCurrentIndex(AudioTab); break;
    case 703: tabs_->setCurrentIndex(ClassroomTab); break;
    case 802: tabs_->setCurrentIndex(VideoTab); break;
    default: break;
    }
}

int SettingsWindow::currentTab() const { return tabs_->currentIndex(); }

void SettingsWindow::apply() {
    settings_.setDefProxyType(proxyType_->currentData().toInt());
    settings_.setDefProxyAddress(proxyAddress_->text().trimmed());
    settings_.setDefProxyPort(proxyPort_->value());
    settings_.setDefProxyUsername(proxyUser_->text());
    settings_.setDefProxyPassword(proxyPassword_->text());
    // The devices are stored again here because a missing device that load() added is selected
    // without activated ever firing.
    const int speaker = speaker_->currentData().toInt();
    settings_.setDefAudioOutputDeviceId(speaker);
    settings_.setDefAudioOutputDeviceName(speaker == -1 ? QString() : speaker_->currentText());
    const int microphone = microphone_->currentData().toInt();
    settings_.setDefAudioInputDeviceId(microphone);
    settings_.setDefAudioInputDeviceName(microphone == -1 ? QString() : microphone_->currentText());
    settings_.setDefPushToTalkKey(pushToTalk_->currentData().toInt());
    settings_.setDefAutoMicSettings(autoMic_->isChecked());
    // The count is stored only when the control was enabled, and is sent to the session only if it
    // is still connected now.
    if (mikesCount_->isEnabled()) {
        const int count = mikesCount_->currentData().toInt();
        settings_.setDefMikesCount(count);
        if (session_.connected && session_.connected() && session_.sendNumberOfMikes) session_.sendNumberOfMikes(count);
    }
    settings_.setDefRecordingReminder(reminder_->isChecked());
    settings_.setDefRecordingRobotName(recorderName_->text());
    settings_.setDefShowModeratorTips(tips_->isChecked());
    settings_.setDefBeepOnEnter(beepEnter_->isChecked());
    settings_.setDefBeepOnExit(beepExit_->isChecked());
    settings_.setDefBeepOnMessages(beepMessages_->isChecked());
    settings_.setDefBeepOnMotions(beepMotions_->isChecked());
    settings_.setDefShowNotificationsInChat(noticesInChat_->isChecked());
    settings_.setDefSlideUploadQuality(slideQuality_->currentData().toInt());
    // Goes before SaveDefaultProperties so that the video page's values are part of what is saved.
    video_->apply();
    settings_.SaveDefaultProperties();
    // accept() leads to done(), which sends the close notices.
    accept();
}

void SettingsWindow::resetToDefaults() {
    // The controls are not reloaded, because the dialog closes straight away.
    settings_.ResetAllDefaults();
    accept();
}

void SettingsWindow::done(int result) {
    // The base class closes the dialog first, so the closed callback and windowClosed both come
    // after it is hidden.
    QDialog::done(result);
    if (session_.closed) session_.closed();
    emit windowClosed();
}

}  // namespace veltrin
