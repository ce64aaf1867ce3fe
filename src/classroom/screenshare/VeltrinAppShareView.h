#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

#include "classroom/screenshare/RemoteControlInput.h"

namespace veltrin {

// The shared-screen view: the picture of the running share drawn scaled to fit and centred, and,
// while this user holds remote control, its mouse (left button) and keys turned into control
// packets. Every move over the picture while control is held sends one.
class VeltrinAppShareView final : public QWidget {
    Q_OBJECT

public:
    explicit VeltrinAppShareView(QWidget* parent = nullptr);

    // Where the packets go (the main connection, when there is one).
    void setPacketSink(std::function<void(const TAppShareControlPacket&)> sink) { sink_ = std::move(sink); }

    void setPicture(QImage picture);
    void clearPicture();
    const QImage& picture() const { return picture_; }

    void SetControl(bool on);
    bool controlOn() const { return controlOn_; }
    // Where the picture is drawn, in the view's coordinates.
    QRect pictureRect() const;

signals:
    // The first picture of a share arrived.
    void pictureShown();
    void controlChanged(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void sendMouse(int flags, QPointF viewPoint);
    void handleKey(QKeyEvent* event, bool down);
    void send(const TAppShareControlPacket& packet);

    QImage picture_;
    bool controlOn_ = false;
    RemoteControlInput input_;
    std::function<void(const TAppShareControlPacket&)> sink_;
};

}  // namespace veltrin
