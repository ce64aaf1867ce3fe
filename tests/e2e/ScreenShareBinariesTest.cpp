// Two real clients on two X servers of their own (Xvfb): the teacher shares a 2880 × 1800 screen
// with a known picture and hands remote control to the student, who watches on 1280 × 800. The
// student's screen shows the teacher's (PSNR against the teacher's screen scaled the same way),
// and a click and typing in the student's view land on the teacher's screen.

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "tests/support/ClientProcess.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TestRooms.h"

// X11 last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

using namespace std::chrono_literals;

namespace veltrin::testing {
namespace {

// An Xvfb of its own, and a connection to it.
class VirtualScreen {
public:
    bool start(int width, int height) {
        for (number_ = 120; number_ < 200; ++number_)
            if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number_)) &&
                !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number_)))
                break;
        process_.start(QStringLiteral("Xvfb"), {name(), QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("%1x%2x24").arg(width).arg(height),
                                                QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                                QStringLiteral("-noreset")});
        if (!process_.waitForStarted(5000)) return false;
        const QByteArray display = name().toLatin1();
        return waitUntil([&] { return (x_ = XOpenDisplay(display.constData())) != nullptr; }, 10s);
    }
    ~VirtualScreen() {
        if (x_) XCloseDisplay(x_);
        process_.terminate();
        process_.waitForFinished(3000);
    }
    QString name() const { return QStringLiteral(":%1").arg(number_); }
    Display* x() const { return x_; }
    Window root() const { return DefaultRootWindow(x_); }

    // Solid quadrants and a small dark square in the middle, kept as the root's background.
    void showTestPicture(int width, int height) {
        const int screen = DefaultScreen(x_);
        Pixmap pixmap = XCreatePixmap(x_, root(), static_cast<unsigned>(width), static_cast<unsigned>(height),
                                      static_cast<unsigned>(DefaultDepth(x_, screen)));
        GC gc = XCreateGC(x_, pixmap, 0, nullptr);
        const unsigned long colours[] = {0xE03030, 0x30C040, 0x3050E0, 0xF0F0F0};
        for (int q = 0; q < 4; ++q) {
            XSetForeground(x_, gc, colours[q]);
            XFillRectangle(x_, pixmap, gc, q % 2 * width / 2, q / 2 * height / 2, static_cast<unsigned>(width / 2),
                           static_cast<unsigned>(height / 2));
        }
        XSetForeground(x_, gc, 0x202020);
        XFillRectangle(x_, pixmap, gc, width / 2 - 150, height / 2 - 150, 300, 300);
        XSetWindowBackgroundPixmap(x_, root(), pixmap);
        XClearWindow(x_, root());
        XFreeGC(x_, gc);
        XFreePixmap(x_, pixmap);
        XSync(x_, False);
    }

    QImage grab(QRect r) {
        XImage* image = XGetImage(x_, root(), r.x(), r.y(), static_cast<unsigned>(r.width()),
                                  static_cast<unsigned>(r.height()), AllPlanes, ZPixmap);
        if (!image) return {};
        QImage out(r.width(), r.height(), QImage::Format_RGB32);
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x)
                out.setPixel(x, y, static_cast<QRgb>(XGetPixel(image, x, y)) | 0xFF000000u);
        XDestroyImage(image);
        return out;
    }

    QPoint pointer() {
        Window r = 0, child = 0;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(x_, root(), &r, &child, &x, &y, &wx, &wy, &mask);
        return {x, y};
    }

private:
    int number_ = 120;
    QProcess process_;
    Display* x_ = nullptr;
};

double psnr(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) sum += d * d;
        }
    const double mse = sum / (3.0 * a.width() * a.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

QString joinLink(int port, const QString& user) {
    return QStringLiteral("vcc8join://127.0.0.1:%1/%2/%2/1001").arg(port).arg(user);
}

TEST(ScreenShareBinaries, TheStudentSeesAndControlsTheTeachersScreen) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs Xvfb and xdotool";
    VirtualScreen sharerScreen, viewerScreen;
    ASSERT_TRUE(sharerScreen.start(2880, 1800));
    ASSERT_TRUE(viewerScreen.start(1280, 800));
    sharerScreen.showTestPicture(2880, 1800);

    ServerProcess server;
    ASSERT_TRUE(server.start(1, {QStringLiteral("--rooms"), writeTempFile(QString::fromLatin1(kTestRooms))}))
        << server.error().toStdString();
    ClientProcess teacher, student;
    teacher.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    teacher.setEnvironment(QStringLiteral("DISPLAY"), sharerScreen.name());
    teacher.setEnvironment(QStringLiteral("VELTRIN_AUTOMATION_SHARE"), QStringLiteral("1"));
    teacher.setEnvironment(QStringLiteral("VELTRIN_AUTOMATION_GIVE_CONTROL"), QStringLiteral("1"));
    teacher.setEnvironment(QStringLiteral("VELTRIN_SHARE_QUALITY"), QStringLiteral("1"));
    student.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    student.setEnvironment(QStringLiteral("DISPLAY"), viewerScreen.name());
    ASSERT_TRUE(teacher.start({joinLink(server.port(), QStringLiteral("teacher"))}));
    ASSERT_TRUE(student.start({joinLink(server.port(), QStringLiteral("student1"))}));

    const QRegularExpression shown(QStringLiteral("shared screen shown (\\d+)x(\\d+) at (-?\\d+),(-?\\d+) (\\d+)x(\\d+)"));
    QRegularExpressionMatch m;
    ASSERT_TRUE(waitUntil([&] { return (m = shown.match(student.log())).hasMatch(); }, 40s))
        << teacher.log().toStdString() << "\n-----\n" << student.log().toStdString();
    EXPECT_EQ(m.captured(1).toInt(), 1600);  // 2880 at maximum quality is capped at 1600
    EXPECT_EQ(m.captured(2).toInt(), 1000);
    const QRect drawn(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    ASSERT_GT(drawn.width(), 100);

    // What the student's screen shows against the teacher's screen scaled to the same size. Two
    // smooth scalings (the sharer's to 1600 and the view's to its size) against one direct one
    // differ only along the edges of the flat areas: well above 30 dB; a picture cut off, moved,
    // stale or with swapped channels falls far below it.
    double quality = 0;
    ASSERT_TRUE(waitUntil([&] {
        const QImage seen = viewerScreen.grab(drawn);
        const QImage expected = sharerScreen.grab(QRect(0, 0, 2880, 1800))
                                    .scaled(drawn.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        quality = psnr(seen, expected);
        return quality >= 30;
    }, 10s)) << "PSNR " << quality << "\n" << student.log().toStdString();
    std::printf("PSNR of the student's view against the teacher's screen: %.1f dB\n", quality);

    // A click in the middle of the student's view lands in the middle of the teacher's screen.
    ASSERT_TRUE(waitUntil([&] { return student.logContains(QStringLiteral("automation: remote control on")); }, 20s))
        << student.log().toStdString();
    const QPoint centre = drawn.center();
    auto xdotool = [&](QStringList args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), viewerScreen.name());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xdotool"), args);
        return p.waitForFinished(5000) && p.exitCode() == 0;
    };
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y())}));
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    QPoint at;
    EXPECT_TRUE(waitUntil([&] {
        at = sharerScreen.pointer();
        return std::abs(at.x() - 1440) <= 8 && std::abs(at.y() - 900) <= 8;
    }, 5s)) << at.x() << "," << at.y();

    // Typing in the student's view reaches a window on the teacher's screen that has the focus.
    Display* x = sharerScreen.x();
    Window target = XCreateSimpleWindow(x, sharerScreen.root(), 100, 100, 200, 100, 0, 0, 0xFFFFFF);
    XSelectInput(x, target, KeyPressMask);
    XMapWindow(x, target);
    XSync(x, False);
    XSetInputFocus(x, target, RevertToParent, CurrentTime);
    XSync(x, False);
    ASSERT_TRUE(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("50"), QStringLiteral("hi")}));
    std::string typed;
    EXPECT_TRUE(waitUntil([&] {
        while (XPending(x)) {
            XEvent e;
            XNextEvent(x, &e);
            if (e.type == KeyPress) {
                char text[8] = {};
                KeySym sym = 0;
                if (XLookupString(&e.xkey, text, sizeof text, &sym, nullptr) > 0) typed += text;
            }
        }
        return typed == "hi";
    }, 5s)) << "typed: " << typed;
    XDestroyWindow(x, target);
    XSync(x, False);
}

}  // namespace
}  // namespace veltrin::testing
