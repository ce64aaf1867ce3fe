/*
 * Runs a dialog that tests the speakers and the microphone and stores the chosen devices and
 * levels in the settings. The main thread builds the pop-ups from the device lister and starts
 * each test on `worker_`. The worker opens the test devices under `devicesMutex_`, which the
 * slider and pop-up handlers also take to change a running device. `monitor_` holds the `running_`
 * and `stop_` flags: stopTest sets `stop_`, wakes the worker and joins it. The worker and the
 * device callbacks reach the widgets only through postToMain, and each finished test stores its
 * device and saves the settings.
 */
#include "classroom/audio/AudioSetupWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/DefaultFlags.h"
#include "core/Resources.h"
#include "audio/AudioFormat.h"
#include "audio/SetupTestSample.h"
#include "classroom/MainThread.h"
#include "classroom/audio/VolumeSlider.h"
#include "wire/Log.h"

namespace veltrin {

namespace {

constexpr int kPeakMax = kPeakLevelMax;
const QColor kLevelColour(Qt::green);
constexpr char kSampleName[] = "speex_test.wav";

// An entry is matched by its tag. When no entry has `selectedTag`, the first entry is chosen, and
// an empty list leaves the pop-up with no selection.
void fillPopup(QComboBox* popup, const std::vector<audio::AudioDeviceEntry>& entries, int selectedTag) {
    popup->clear();
    for (const audio::AudioDeviceEntry& e : entries) popup->addItem(QString::fromStdString(e.title), e.tag);
    const int index = popup->findData(selectedTag);
    popup->setCurrentIndex(index >= 0 ? index : 0);
}

// The entry of the same device after a new listing: the same name, at the same index if the name
// is listed twice; the default entry when the device is gone.
void refillKeepingDevice(QComboBox* popup, const std::vector<audio::AudioDeviceEntry>& entries) {
    // A tag of -1 means nothing is selected. Entries with a negative tag are skipped below, so a
    // current default entry keeps nothing.
    const int tag = popup->currentIndex() >= 0 ? popup->currentData().toInt() : -1;
    const std::string title = popup->currentText().toStdString();
    int keep = -1;
    if (tag >= 0) {
        for (const audio::AudioDeviceEntry& e : entries) {
            if (e.tag < 0 || e.title != title) continue;
            // The first entry with the old name wins unless a later entry with that name also has
            // the old tag. For example, with old tag 3 and the name listed at tags 2 and 3, 3 is
            // kept; listed at tags 2 and 5, 2 is kept.
            if (keep < 0 || e.tag == tag) keep = e.tag;
        }
    }
    // When nothing matched, `keep` is -1 and fillPopup picks the entry tagged -1 if there is one,
    // else the first entry.
    fillPopup(popup, entries, keep);
}

// Answers -1 for an empty pop-up, so callers pass -1 as the device id then.
int selectedTag(const QComboBox* popup) {
    return popup->currentIndex() >= 0 ? popup->currentData().toInt() : -1;
}

}  // namespace

AudioSetupWindow::DeviceLister AudioSetupWindow::defaultDeviceLister() { return &audio::EnumAudioDevices; }

AudioSetupWindow::AudioSetupWindow(DefaultFlags& settings, std::shared_ptr<audio::AudioDeviceFactory> devices,
                                   DeviceLister lister, bool playbackMode, QWidget* parent)
    : QDialog(parent),
      settings_(settings),
      devices_(std::move(devices)),
      lister_(std::move(lister)),
      playbackMode_(playbackMode),
      samplePath_(resourcePath(ResourceFolder::Audio, QString::fromLatin1(kSampleName))),
      pages_(new QStackedWidget(this)),
      speakers_(new QComboBox(this)),
      microphones_(new QComboBox(this)),
      wavSlider_(new VolumeSlider(this)),
      micSlider_(new VolumeSlider(this)),
      automaticMic_(new QCheckBox(tr("Set the microphone level automatically"), this)),
      play_(new QPushButton(tr("Play"), this)),
      record_(new QPushButton(tr("Record"), this)),
      next_(new QPushButton(QStringLiteral("Microphone Test >>"), this)),
      close_(new QPushButton(tr("Close"), this)),
      reload_(new QPushButton(tr("Reload"), this)) {
    setObjectName(QStringLiteral("audioSetupWindow"));
    setWindowTitle(tr("Audio Setup"));
    // The dialog deletes itself once closed, and the destructor then stops any test still running.
    setAttribute(Qt::WA_DeleteOnClose);
    for (VolumeSlider* s : {wavSlider_, micSlider_}) {
        // Both sliders run over the volume steps, with their level bars at zero until a device
        // reports a peak.
        s->setRange(0, kVolumeStepMax);
        s->setProgressValues(0, 0, kPeakMax, kLevelColour);
    }
    speakers_->setAccessibleName(tr("Speaker"));
    microphones_->setAccessibleName(tr("Microphone"));
    wavSlider_->setAccessibleName(tr("Speaker volume"));
    micSlider_->setAccessibleName(tr("Microphone volume"));

    auto* playbackPage = new QWidget(pages_);
    auto* pl = new QGridLayout(playbackPage);
    pl->addWidget(new QLabel(tr("Click Play to hear a short recording on the selected speakers."), playbackPage), 0, 0,
                  1, 2);
    pl->addWidget(new QLabel(tr("Speakers:"), playbackPage), 1, 0);
    pl->addWidget(speakers_, 1, 1);
    pl->addWidget(new QLabel(tr("Volume:"), playbackPage), 2, 0);
    pl->addWidget(wavSlider_, 2, 1);
    pl->addWidget(play_, 3, 1, Qt::AlignRight);

    auto* micPage = new QWidget(pages_);
    auto* ml = new QGridLayout(micPage);
    ml->addWidget(new QLabel(tr("Click Record and speak: you hear yourself on the selected speakers."), micPage), 0,
                  0, 1, 2);
    ml->addWidget(new QLabel(tr("Microphone:"), micPage), 1, 0);
    ml->addWidget(microphones_, 1, 1);
    ml->addWidget(new QLabel(tr("Level:"), micPage), 2, 0);
    ml->addWidget(micSlider_, 2, 1);
    ml->addWidget(automaticMic_, 3, 1);
    ml->addWidget(record_, 4, 1, Qt::AlignRight);
    pages_->addWidget(playbackPage);
    pages_->addWidget(micPage);

    reload_->setToolTip(tr("List the sound devices again, e.g. after plugging in a headset"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(next_);
    buttons->addWidget(reload_);
    buttons->addStretch();
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addLayout(buttons);

    connect(play_, &QPushButton::clicked, this, [this] { acPlay(); });
    connect(record_, &QPushButton::clicked, this, [this] { acRec(); });
    connect(next_, &QPushButton::clicked, this, [this] { acNextTest(); });
    connect(close_, &QPushButton::clicked, this, [this] { close(); });
    connect(reload_, &QPushButton::clicked, this, [this] { acReloadDevices(); });
    // `activated` fires only on the user's choice, not when fillPopup sets the index, so refilling
    // never reopens a device.
    connect(speakers_, &QComboBox::activated, this, [this] { acChangeAcmOutDevice(); });
    connect(microphones_, &QComboBox::activated, this, [this] { acChangeAcmInDevice(); });
    connect(wavSlider_, &QSlider::valueChanged, this, [this](int v) { acWavSliderChange(v); });
    connect(micSlider_, &QSlider::valueChanged, this, [this](int v) { acMicSliderChange(v); });
    connect(automaticMic_, &QCheckBox::toggled, this, [this] { acAutomaticMicSettings(); });

    // What the window shows when it loads.
    LoadAudioDevices();
    pages_->setCurrentIndex(kPlaybackPage);
    // No test is running here, so acWavSliderChange returns early and this stored value is not
    // written back.
    wavSlider_->setValue(settings_.defStoredWavVolume());
    // With automatic settings on, LoadAudioDevices has already put the slider at the neutral step,
    // and it stays there.
    if (!settings_.defAutoMicSettings()) micSlider_->setValue(settings_.defStoredMicVolume());
    next_->setVisible(!playbackMode_);
    if (parent) {
        adjustSize();
        // Centres the dialog over the parent, after adjustSize has given it its final size.
        move(parent->mapToGlobal(parent->rect().center()) - rect().center());
    }
}

AudioSetupWindow::~AudioSetupWindow() { stopTest(); }

// ---- devices

void AudioSetupWindow::LoadAudioDevices() {
    std::vector<audio::AudioDeviceEntry> entries;
    // The arguments are input, output and whether to add a default entry: this call lists speakers
    // and the next lists microphones.
    lister_(entries, false, true, true);
    fillPopup(speakers_, entries, settings_.defAudioOutputDeviceId());
    lister_(entries, true, false, true);
    fillPopup(microphones_, entries, settings_.defAudioInputDeviceId());
    // The blocker keeps setChecked from running acAutomaticMicSettings through the signal, so it
    // runs exactly once, on the next line.
    const QSignalBlocker block(automaticMic_);
    automaticMic_->setChecked(settings_.defAutoMicSettings());
    acAutomaticMicSettings();
}

void AudioSetupWindow::acReloadDevices() {
    std::vector<audio::AudioDeviceEntry> entries;
    lister_(entries, false, true, true);
    refillKeepingDevice(speakers_, entries);
    lister_(entries, true, false, true);
    refillKeepingDevice(microphones_, entries);
}

void AudioSetupWindow::acChangeAcmOutDevice() {
    // Device changes matter only to a running test. Otherwise the pop-up's choice is read when the
    // next test starts and when the choice is stored.
    if (!testRunning()) return;
    std::lock_guard lock(devicesMutex_);
    // The device is reopened under the lock so that the worker and the device callbacks never use
    // it while it changes. A non-zero answer is only logged.
    if (acmOut_ && acmOut_->OpenDeviceWithId(selectedTag(speakers_)) != 0) logLine("failed to open selected device");
}

void AudioSetupWindow::acChangeAcmInDevice() {
    if (!testRunning()) return;
    std::lock_guard lock(devicesMutex_);
    if (acmIn_ && acmIn_->OpenDeviceWithId(selectedTag(microphones_)) != 0) logLine("failed to open selected device");
}

void AudioSetupWindow::acWavSliderChange(int value) {
    std::lock_guard lock(devicesMutex_);
    // While no test runs, a slider move is neither applied nor stored.
    if (!acmOut_) return;
    acmOut_->setChangeSampleBy(value);
    settings_.setDefStoredWavVolume(value);
}

void AudioSetupWindow::acMicSliderChange(int value) {
    std::lock_guard lock(devicesMutex_);
    if (!acmIn_) return;
    acmIn_->setChangeSampleBy(value);
    settings_.setDefStoredMicVolume(value);
}

void AudioSetupWindow::acAutomaticMicSettings() {
    const bool automatic = automaticMic_->isChecked();
    {
        // Blocked so that moving the slider to the neutral step does not go through
        // acMicSliderChange and get stored as the microphone volume.
        const QSignalBlocker block(micSlider_);
        if (automatic) micSlider_->setValue(audio::kNeutralGainStep);
    }
    // The slider can be used only with manual settings and outside playback mode.
    micSlider_->setEnabled(!automatic && !playbackMode_);
    std::lock_guard lock(devicesMutex_);
    if (!acmIn_) return;
    if (automatic) acmIn_->setChangeSampleBy(audio::kNeutralGainStep);
    acmIn_->setAutomaticMicState(automatic);
}

void AudioSetupWindow::storeSpeaker() {
    settings_.setDefAudioOutputDeviceId(selectedTag(speakers_));
    // Index 0 stores an empty name; any other entry stores its title along with its tag.
    settings_.setDefAudioOutputDeviceName(speakers_->currentIndex() > 0 ? speakers_->currentText() : QString());
}

void AudioSetupWindow::storeMicrophone() {
    settings_.setDefAudioInputDeviceId(selectedTag(microphones_));
    settings_.setDefAudioInputDeviceName(microphones_->currentIndex() > 0 ? microphones_->currentText() : QString());
    settings_.setDefAutoMicSettings(automaticMic_->isChecked());
}

// ---- pages

int AudioSetupWindow::currentPage() const { return pages_->currentIndex(); }

void AudioSetupWindow::acNextTest() {
    // Switches between the two pages and relabels the button for the way back.
    const bool toMicrophone = pages_->currentIndex() == kPlaybackPage;
    pages_->setCurrentIndex(toMicrophone ? kMicrophonePage : kPlaybackPage);
    next_->setText(toMicrophone ? QStringLiteral("<< Playback Test") : QStringLiteral("Microphone Test >>"));
}

// ---- the tests

bool AudioSetupWindow::testRunning() const {
    std::lock_guard lock(monitor_);
    return running_;
}

bool AudioSetupWindow::stopRequested() {
    std::lock_guard lock(monitor_);
    return stop_;
}

void AudioSetupWindow::stopTest() {
    {
        std::lock_guard lock(monitor_);
        // `stop_` stays true until the next test sets it back to false. The notify cuts short any
        // wait the worker is in.
        stop_ = true;
        wake_.notify_all();
    }
    waitForWorker();
}

void AudioSetupWindow::waitForWorker() {
    // The worker never waits for the main thread, so joining here cannot deadlock.
    if (worker_.joinable()) worker_.join();
}

// The same button starts a test and, while one runs, stops it.
void AudioSetupWindow::acPlay() {
    if (testRunning()) {
        stopTest();
        return;
    }
    // The last worker may have finished without being joined, and assigning to a joinable
    // std::thread terminates the program.
    waitForWorker();
    play_->setText(QStringLiteral("STOP"));
    next_->setEnabled(false);
    {
        std::lock_guard lock(monitor_);
        running_ = true;
        stop_ = false;
    }
    // The device id and path are read here on the main thread, because the worker must not touch
    // the widgets.
    worker_ = std::thread([this, id = selectedTag(speakers_), path = samplePath_] { PlayAudioSample(id, path); });
}

void AudioSetupWindow::PlayAudioSample(int deviceId, QString samplePath) {
    {
        std::lock_guard lock(devicesMutex_);
        // Created under the lock so that the slider and pop-up handlers see the player as soon as
        // it exists. It starts at the stored volume, not the slider's.
        acmOut_ = devices_->createPlayer(deviceId, *this);
        if (acmOut_) {
            acmOut_->setChangeSampleBy(settings_.defStoredWavVolume());
            acmOut_->start();
        }
    }
    QByteArray sample;
    QFile file(samplePath);
    // A missing sample leaves `sample` empty, and playback goes on with whatever blocks that
    // yields.
    if (file.open(QIODevice::ReadOnly)) sample = file.readAll();
    else logf("audio sample missing: %s", qPrintable(samplePath));
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(sample.constData()), std::size_t(sample.size()));
    int fed = 0;
    for (const auto block : audio::voiceBlocksOfSample(bytes)) {
        if (stopRequested()) break;
        const auto began = std::chrono::steady_clock::now();
        {
            std::lock_guard lock(devicesMutex_);
            // The player can be missing, for example when createPlayer answered none. Then the
            // loop ends.
            if (!acmOut_) break;
            acmOut_->addBuffer(block.data(), block.size());
        }
        ++fed;
        const auto took = std::chrono::steady_clock::now() - began;
        logf("%f", std::chrono::duration<double>(took).count());
        std::unique_lock lock(monitor_);
        // Paces the feed at one block per kFeedInterval: a block that took 10 ms to queue is
        // followed by a 140 ms wait. A stop request ends the wait at once.
        wake_.wait_for(lock, kFeedInterval - took, [this] { return stop_; });
    }
    // The last blocks are still queued in the player: let them play out before it stops.
    {
        std::unique_lock lock(monitor_);
        // The 1.5 s tail runs only when some block was fed, and stopTest can cut it short.
        wake_.wait_for(lock, std::chrono::milliseconds(fed > 0 ? 1500 : 0), [this] { return stop_; });
    }
    std::unique_ptr<audio::AudioOutput> player;
    {
        std::lock_guard lock(devicesMutex_);
        // `acmOut_` is emptied under the lock, so the handlers no longer reach the player, and the
        // player is then stopped outside the lock.
        player = std::move(acmOut_);
    }
    if (player) player->stop();
    player.reset();
    {
        std::lock_guard lock(monitor_);
        // `running_` is cleared before the post, so a click that arrives before playbackFinished
        // starts a new test rather than stopping this one.
        running_ = false;
    }
    postToMain(this, [this, fed] {
        // `blocksFed_` is written on the main thread only, which is where blocksFed reads it.
        blocksFed_ = fed;
        playbackFinished();
    });
}

void AudioSetupWindow::playbackFinished() {
    play_->setText(QStringLiteral("Start Over"));
    next_->setEnabled(true);
    wavSlider_->setProgressValues(0, 0, kPeakMax, kLevelColour);
    // Playing the sample to the end, or stopping it, counts as choosing the speaker: it is stored
    // and saved.
    storeSpeaker();
    settings_.SaveDefaultProperties();
}

void AudioSetupWindow::acRec() {
    if (testRunning()) {
        stopTest();
        return;
    }
    waitForWorker();
    record_->setText(QStringLiteral("STOP"));
    next_->setEnabled(false);
    // The microphone cannot be changed while its loop runs. The speaker pop-up stays usable and
    // reopens the running player.
    microphones_->setEnabled(false);
    {
        std::lock_guard lock(monitor_);
        running_ = true;
        stop_ = false;
    }
    worker_ = std::thread([this, out = selectedTag(speakers_), in = selectedTag(microphones_),
                           automatic = automaticMic_->isChecked()] { StartMicrophoneTest(out, in, automatic); });
}

void AudioSetupWindow::StartMicrophoneTest(int outputId, int inputId, bool automatic) {
    {
        std::lock_guard lock(devicesMutex_);
        // The player starts before the microphone, so that the first encoded blocks already have
        // somewhere to go.
        acmOut_ = devices_->createPlayer(outputId, *this);
        if (acmOut_) acmOut_->start();
        acmIn_ = devices_->createMicrophone(inputId, automatic, *this);
        if (acmIn_) {
            // With automatic gain, the stored manual level is left unapplied.
            if (!automatic) acmIn_->setChangeSampleBy(settings_.defStoredMicVolume());
            acmIn_->start();
        }
    }
    {
        std::unique_lock lock(monitor_);
        // No timeout: the loop runs until stopTest or the destructor sets `stop_`.
        wake_.wait(lock, [this] { return stop_; });
    }
    std::unique_ptr<audio::AudioInput> mic;
    std::unique_ptr<audio::AudioOutput> player;
    {
        std::lock_guard lock(devicesMutex_);
        mic = std::move(acmIn_);
        player = std::move(acmOut_);
    }
    // The microphone first: its callback feeds the player.
    if (mic) mic->stop();
    mic.reset();
    if (player) player->stop();
    player.reset();
    {
        std::lock_guard lock(monitor_);
        running_ = false;
    }
    postToMain(this, [this] { microphoneTestFinished(); });
}

void AudioSetupWindow::microphoneTestFinished() {
    record_->setText(QStringLiteral("Try Again"));
    next_->setEnabled(true);
    microphones_->setEnabled(true);
    micSlider_->setProgressValues(0, 0, kPeakMax, kLevelColour);
    // Stores the microphone together with the automatic setting, as closing does.
    storeMicrophone();
    settings_.SaveDefaultProperties();
}

// ---- device reports (device and worker threads)

void AudioSetupWindow::AcmInCompressedData(audio::AudioInput&, const std::uint8_t* data, std::size_t size) {
    // Called with the microphone's stream running, which the main thread stops only through the
    // worker; the lock keeps the player from going away mid-block.
    std::unique_lock lock(devicesMutex_, std::try_to_lock);
    // When the main thread holds the lock, the block is dropped rather than holding up the device
    // thread.
    if (lock.owns_lock() && acmOut_) acmOut_->addBuffer(data, size);
}

void AudioSetupWindow::AcmInPeakLevel(audio::AudioInput&, int peak) {
    // Widgets change only on the main thread, so each peak is posted there.
    postToMain(this, [this, peak] { micSlider_->setProgressValues(peak, 0, kPeakMax, kLevelColour); });
}

void AudioSetupWindow::AcmOutPeakLevel(audio::AudioOutput&, int peak) {
    postToMain(this, [this, peak] { wavSlider_->setProgressValues(peak, 0, kPeakMax, kLevelColour); });
}

// ---- closing

void AudioSetupWindow::acClose() { close(); }

void AudioSetupWindow::closeEvent(QCloseEvent* event) {
    // `closing_` lets a second close event pass straight to QDialog without storing twice or
    // emitting closed() again.
    if (!closing_) {
        closing_ = true;
        // The test is stopped and its worker joined before the devices are stored, so no worker is
        // left running in a deleted window.
        stopTest();
        storeSpeaker();
        storeMicrophone();
        settings_.SaveDefaultProperties();
        emit closed();
    }
    QDialog::closeEvent(event);
}

}  // namespace veltrin
