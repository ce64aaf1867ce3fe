// The demo classroom's content, in "demo/": room 1001's board set (boards.vbs), its library
// (library/library.txt with the lesson's slides, a handout and two web links), the scripted
// attendee's spoken question (attendee/question.vblk) and the rooms file that ties them to the
// reference server (demo.rooms). Everything is made with the client's own code: the boards are
// paint objects written by the whiteboard's codec, the slides come from the library's PDF
// converter, the voice from our Speex encoder.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "ResourceGenerator.h"
#include "audio/AudioFormat.h"
#include "audio/SpeechSample.h"
#include "classroom/library/PresentationSlides.h"
#include "library/slides/PresentationUpload.h"
#include "whiteboard/TPaintObject.h"
#include "wire/BoardStream.h"

namespace veltrin::resgen {

namespace {

using wb::PaintColor;
using wb::TPaintObject;

// Owner of every board and paint object made here. The rooms file gives the teacher account
// uid=101, which is also the creator and supervisor of room 1001, so the two numbers must change
// together.
constexpr std::int32_t kTeacherUid = 101;
// Entries of the library list are numbered from 1 in list order: the presentation comes first.
constexpr std::int32_t kPresentationId = 1;
// Board indexes, written into each board's head and into each of its objects. The rooms file's
// active-board=2 makes the slide board the one shown first.
constexpr std::int32_t kWhiteboard = 1;
constexpr std::int32_t kSlideBoard = 2;
constexpr std::int32_t kQuizBoard = 3;
constexpr int kSlideWidth = 1024;  // the slide quality the lesson is converted at
// The question is cut or padded to exactly this many voice blocks, and generateDemoContent fails
// if the encoding comes out at any other length.
constexpr int kQuestionBlocks = 9;

// Used both as the PDF's file name in the temporary folder and to build the slide board's title.
const QString kLessonName = QStringLiteral("The Water Cycle.pdf");
// Also the handout's file name in the library folder and in its document line.
const QString kHandoutName = QStringLiteral("Water Cycle Handout.pdf");
// Used by both PDFs and as the font name of every text object on the boards.
const char kFont[] = "DejaVu Sans";

// --- The lesson PDF ----------------------------------------------------------------------------

struct LessonPage {
    const char* heading;
    std::vector<const char*> points;
};

// Built once, on the first call. The vector's order is the PDF's page order, and each page's index
// is also passed to drawLandscape as its stage.
const std::vector<LessonPage>& lessonPages() {
    static const std::vector<LessonPage> pages = {
        {"The Water Cycle", {"How water travels between the sea, the sky and the land", "Science, year 5"}},
        {"1. Evaporation",
         {"The sun warms the sea, lakes and rivers", "Water turns into vapour and rises",
          "Plants give off water too (transpiration)"}},
        {"2. Condensation",
         {"High up, the air is cold", "The vapour cools into tiny droplets",
          "Millions of droplets make a cloud"}},
        {"3. Precipitation", {"Droplets join and grow heavy", "They fall as rain, snow, sleet or hail"}},
        {"4. Collection",
         {"Water gathers in rivers, lakes and the sea", "Some soaks into the ground",
          "...and the cycle starts again"}},
        {"Review",
         {"Name the four stages in order", "Where does the energy come from?",
          "Draw the cycle in your notebook"}},
    };
    return pages;
}

// The little landscape every page shows: sea, a hill, the sun and a cloud, in page points.
void drawLandscape(QPainter& p, QRectF area, int stage) {
    // Saved here and restored at the end, so the caller's pen and brush are unchanged when this
    // returns.
    p.save();
    p.setPen(Qt::NoPen);
    // Sea: the left 55% of the area, in its bottom quarter.
    p.setBrush(QColor(70, 130, 200));
    p.drawRect(
        QRectF(area.left(), area.bottom() - area.height() * 0.25, area.width() * 0.55, area.height() * 0.25));
    p.setBrush(QColor(90, 160, 80));
    QPainterPath hill;
    // Hill: a quadratic curve from the bottom middle to the bottom right, pulled up towards a
    // point 35% down from the top.
    hill.moveTo(area.left() + area.width() * 0.5, area.bottom());
    hill.quadTo(area.left() + area.width() * 0.8, area.top() + area.height() * 0.35, area.right(),
                area.bottom());
    hill.closeSubpath();
    p.drawPath(hill);
    p.setBrush(QColor(250, 200, 40));
    p.drawEllipse(QPointF(area.left() + area.width() * 0.15, area.top() + area.height() * 0.18),
                  area.width() * 0.08, area.width() * 0.08);
    p.setBrush(QColor(225, 230, 240));
    const QPointF cloud(area.left() + area.width() * 0.62, area.top() + area.height() * 0.2);
    // Four overlapping puffs. Each is 6% of the width further right than the last, and every odd
    // one sits 8 units lower.
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(cloud + QPointF(i * area.width() * 0.06, (i % 2) * 8.0), area.width() * 0.07,
                      area.width() * 0.05);
    QPen arrow(QColor(200, 60, 50), 4);
    arrow.setCapStyle(Qt::RoundCap);
    p.setPen(arrow);
    // Stage 0 (the title page, and the handout) gets both kinds of mark, stage 1 only the rising
    // arrows and stage 3 only the rain. Any other stage shows the plain landscape. For the lesson
    // the stage is the page index, so pages 1 and 3 are Evaporation and Precipitation.
    if (stage == 1 || stage == 0) {
        for (int i = 0; i < 3; ++i) {
            const double x = area.left() + area.width() * (0.2 + i * 0.1);
            p.drawLine(QPointF(x, area.bottom() - area.height() * 0.3),
                       QPointF(x + 10, area.top() + area.height() * 0.4));
        }
    }
    if (stage == 3 || stage == 0) {
        p.setPen(QPen(QColor(40, 90, 180), 3));
        for (int i = 0; i < 6; ++i) {
            // Six rain streaks, 14 units apart, start 12% of the area's height below the cloud's
            // anchor and slant down to the left.
            const QPointF top = cloud + QPointF(i * 14.0, area.height() * 0.12);
            p.drawLine(top, top + QPointF(-6, 22));
        }
    }
    p.restore();
}

bool writeLessonPdf(const QString& path) {
    QPdfWriter pdf(path);
    pdf.setTitle(QStringLiteral("The Water Cycle"));
    pdf.setCreator(QStringLiteral("Veltrin demo"));
    // At 72 dots per inch one painter unit is one point, so the 800 × 600 rectangles below match
    // the page size set next.
    pdf.setResolution(72);
    pdf.setPageSize(QPageSize(QSizeF(800, 600), QPageSize::Point, QStringLiteral("Lesson")));
    // Zero margins put the painter's origin at the page's top left corner.
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p;
    // If the painter cannot open the file, nothing is drawn and the caller reports the failure.
    if (!p.begin(&pdf)) return false;
    p.setRenderHint(QPainter::Antialiasing);
    const auto& pages = lessonPages();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // A new page is started only between pages, so the first page is drawn on the one the
        // writer already has.
        if (i > 0) pdf.newPage();
        const QRectF page(0, 0, 800, 600);
        p.fillRect(page, QColor(250, 250, 245));
        p.fillRect(QRectF(0, 0, 800, 90), QColor(40, 90, 150));
        QFont heading(QString::fromLatin1(kFont));
        // The title page's heading is larger: 48 pixels against 40.
        heading.setPixelSize(i == 0 ? 48 : 40);
        heading.setBold(true);
        p.setFont(heading);
        p.setPen(Qt::white);
        p.drawText(QRectF(40, 0, 720, 90), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromUtf8(pages[i].heading));
        QFont body(QString::fromLatin1(kFont));
        body.setPixelSize(24);
        p.setFont(body);
        p.setPen(QColor(30, 30, 30));
        // Each point gets an 80-unit band, word-wrapped within 420 units so that it stays left of
        // the landscape drawn at x = 490.
        double y = 130;
        for (const char* point : pages[i].points) {
            p.drawText(QRectF(50, y, 420, 80), Qt::TextWordWrap,
                       QStringLiteral("\u2022 ") + QString::fromUtf8(point));
            y += 80;
        }
        drawLandscape(p, QRectF(490, 150, 280, 300), static_cast<int>(i));
        QFont footer(QString::fromLatin1(kFont));
        footer.setPixelSize(14);
        p.setFont(footer);
        p.setPen(QColor(120, 120, 120));
        // Counts from 1. With the six pages above, index 2 reads "Page 3 of 6".
        p.drawText(QRectF(40, 560, 720, 30), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages.size()));
    }
    // end() finishes the PDF. Its result is returned, so a failed write shows up as false.
    return p.end();
}

// Writes a single A4 page. At 72 dpi that page is about 595 × 842 points, so the landscape placed
// at y = 380 with a height of 360 ends near 740, above the bottom edge.
bool writeHandoutPdf(const QString& path) {
    QPdfWriter pdf(path);
    pdf.setTitle(QStringLiteral("Water Cycle Handout"));
    pdf.setResolution(72);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p;
    if (!p.begin(&pdf)) return false;
    QFont heading(QString::fromLatin1(kFont));
    heading.setPixelSize(28);
    heading.setBold(true);
    p.setFont(heading);
    p.drawText(QRectF(50, 50, 500, 50), Qt::AlignLeft, QStringLiteral("The Water Cycle \u2013 Handout"));
    QFont body(QString::fromLatin1(kFont));
    body.setPixelSize(16);
    p.setFont(body);
    const char* lines[] = {"Fill in the missing words:", "1. The sun heats the water: it ____________.",
                           "2. Vapour cools and forms ____________.", "3. Water falls back as ____________.",
                           "4. Rivers carry it back to the ____________."};
    double y = 130;
    for (const char* line : lines) {
        p.drawText(QPointF(50, y), QString::fromUtf8(line));
        y += 40;
    }
    drawLandscape(p, QRectF(60, 380, 470, 360), 0);
    return p.end();
}

// --- The library -------------------------------------------------------------------------------

// Takes the converter's uploads into the library folder as the server would keep them and lists
// them in the library list.
class LibraryFolderSink final : public SlideSink {
public:
    // Keeps a reference to the writer, so the writer must outlive the sink. Failures are reported
    // through it.
    LibraryFolderSink(QDir library, ResourceWriter& writer) : library_(std::move(library)), writer_(writer) {}

    // Copies each converted file into a sub-folder named by the upload's comment and records a
    // library line for it. An upload with docType 5 becomes a slide line whose page is custom + 1,
    // so custom = 0 gives page=1, and that first slide is also read back as firstSlide. Any other
    // upload becomes the presentation summary with pages=custom, and a later one replaces an
    // earlier one. The final bool is ignored. Returns 0 on success, or fail's non-zero code.
    int upload(const std::string& path, const std::string& comment, const std::string& group, int docType,
               std::int32_t custom, bool) override {
        const QString folder = QString::fromStdString(comment);
        const QString name = QFileInfo(QString::fromStdString(path)).fileName();
        if (!library_.mkpath(folder)) return fail(folder);
        const QString target = library_.filePath(folder + QLatin1Char('/') + name);
        // Any earlier copy is removed first, because QFile::copy does not overwrite an existing
        // file.
        QFile::remove(target);
        if (!QFile::copy(QString::fromStdString(path), target)) return fail(target);
        const QString relative = folder + QLatin1Char('/') + name;
        if (docType == 5) {
            if (custom == 0) {
                QFile slide(target);
                // If the copy cannot be opened, firstSlide stays empty and generateDemoContent
                // treats the conversion as failed.
                if (slide.open(QIODevice::ReadOnly)) firstSlide_ = slide.readAll();
            }
            slides_ << QStringLiteral("slide \"%1\" \"%2\" page=%3").arg(relative, folder).arg(custom + 1);
        } else {
            presentation_ = QStringLiteral("presentation \"%1\" \"%2\" pages=%3 group=\"%4\"")
                                .arg(relative, folder)
                                .arg(custom)
                                .arg(QString::fromStdString(group));
        }
        return 0;
    }

    // The presentation's summary first, so that it is entry 1; its slides follow.
    QStringList lines() const { return QStringList{presentation_} + slides_; }
    const QByteArray& firstSlide() const { return firstSlide_; }

private:
    // Reports the path that could not be written through the writer, and returns non-zero so that
    // the upload counts as failed.
    int fail(const QString& what) {
        writer_.fail(QStringLiteral("demo library: cannot write ") + what);
        return 17;
    }

    QDir library_;
    ResourceWriter& writer_;
    // Empty until a non-slide upload arrives. If none does, lines() still puts it first, as an
    // empty line.
    QString presentation_;
    QStringList slides_;
    QByteArray firstSlide_;
};

// --- The boards --------------------------------------------------------------------------------

class BoardBuilder {
public:
    // Each board is named "wb-" plus its index (index 2 gives "wb-2") and is owned by the teacher
    // uid. Width and height are stored as the board's original size.
    BoardBuilder(std::int32_t index, std::string title, int width, int height) {
        head_.Index = index;
        head_.BoardId = "wb-" + std::to_string(index);
        head_.Title = std::move(title);
        head_.UserId = kTeacherUid;
        head_.OriginalW = width;
        head_.OriginalH = height;
    }

    // Stores the JPEG bytes as given and ties the board to the library's presentation entry and
    // slide number.
    void background(const QByteArray& jpeg, std::int32_t presentationId, std::int32_t slideNo) {
        head_.HasBgImage = true;
        head_.ImageType = 1;
        head_.Image.assign(jpeg.begin(), jpeg.end());
        head_.PresentationId = presentationId;
        head_.SlideNo = slideNo;
    }

    // Object ids start at 1 and count up, per board, in the order objects are added. The returned
    // reference points into the vector and is only good until the next add, which may reallocate
    // it, so callers set their extra fields straight away. QRect's right = left + width - 1, so a
    // negative size flips the corner: QRect(600, 285, -14, 45) gives a line from (600, 285) to
    // (585, 329).
    TPaintObject& add(std::int32_t kind, QRect rect, PaintColor color, int penWidth = 3) {
        TPaintObject o(kTeacherUid, nextId_++, head_.Index);
        o.FTyp = kind;
        o.FX = rect.left();
        o.FY = rect.top();
        o.FX2 = rect.right();
        o.FY2 = rect.bottom();
        o.FColor = color;
        o.FPenWidth = penWidth;
        objects_.push_back(std::move(o));
        return objects_.back();
    }

    TPaintObject& text(QPoint at, const std::string& text, int points, PaintColor color, bool bold = false,
                       int wrapWidth = 0) {
        const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        // Size estimate in integer steps, left to right. The height is the point size converted at
        // 96 per 72, times 1.3 line spacing, times the line count, with at least three lines for
        // wrapped text. For example, 22 points over four lines gives 29, then 37, then 148. The
        // width is three quarters of the point size per character: 22 characters at 30 points
        // gives 495.
        const int height = points * 96 / 72 * 13 / 10 * std::max(lines, wrapWidth > 0 ? 3 : 1);
        const int width = wrapWidth > 0 ? wrapWidth : static_cast<int>(text.size()) * points * 3 / 4;
        TPaintObject& o = add(wb::kText, QRect(at, QSize(width, height)), color, 1);
        o.FText = text;
        // Only text given a wrap width is marked multi-line. Text that has newlines but no wrap
        // width is not.
        o.FMultiLine = wrapWidth > 0;
        o.FFont.fontName = kFont;
        o.FFont.fontSize = points;
        o.FFont.isBold = bold;
        o.FFont.fontColor = color;
        return o;
    }

    // A stroke through `points`; highlighters ink with the back colour.
    TPaintObject& stroke(std::int32_t kind, const std::vector<QPointF>& points, PaintColor color,
                         int penWidth) {
        // Starts from an empty rectangle at the first point, so the points must not be empty. It
        // then grows to cover a 1 × 1 square at each point, and that box becomes the stroke's
        // rectangle.
        QRectF bounds(points.front(), QSizeF(0, 0));
        for (const QPointF& p : points) bounds = bounds.united(QRectF(p, QSizeF(1, 1)));
        TPaintObject& o = add(kind, bounds.toRect(), color, penWidth);
        if (kind == wb::kHighlighter) o.FBackColor = color;
        for (const QPointF& p : points) o.FHandPoints.push_back({p.x(), p.y()});
        return o;
    }

    TPaintObject& image(QRect rect, const QImage& picture) {
        TPaintObject& o = add(wb::kImage, rect, PaintColor::blackColor(), 1);
        o.FObjectImage = picture;
        o.FImageType = 2;
        return o;
    }

    // Each object's body is built before its header because the header records the body's size.
    // Snapshots are appended to md, so calling writeTo on several builders in turn puts their
    // boards one after another in one buffer.
    void writeTo(Bytes& md) const {
        std::vector<TBoardStreamObject> entries;
        for (const TPaintObject& o : objects_) {
            TBoardStreamObject e;
            e.Body = o.bodyBytes(true, -1);
            e.Header = o.header(TPaintObjectHeader::kNewObject, static_cast<std::int32_t>(e.Body.size()));
            entries.push_back(std::move(e));
        }
        BoardStream::writeSnapshotMD(md, head_, entries);
    }

private:
    TBoardStreamHead head_;
    std::vector<TPaintObject> objects_;
    std::int32_t nextId_ = 1;
};

// 121 points spread evenly along length, covering `waves` whole sine periods. For example,
// wave({40, 560}, 620, 18, 5) runs from x = 40 to 660 with y between 542 and 578, and ends back on
// y = 560.
std::vector<QPointF> wave(QPointF from, double length, double amplitude, int waves) {
    std::vector<QPointF> points;
    for (int i = 0; i <= 120; ++i) {
        const double t = i / 120.0;
        points.emplace_back(from.x() + t * length,
                            from.y() + amplitude * std::sin(t * waves * 2 * std::numbers::pi));
    }
    return points;
}

std::vector<QPointF> loop(QPointF centre, double rx, double ry) {
    std::vector<QPointF> points;
    // 91 points at steps of 1/80 of a turn, so the ring overlaps itself by an eighth of a turn.
    // The radius swells and shrinks by 4% three times per turn.
    for (int i = 0; i <= 90; ++i) {
        // A hand-drawn ring: a little more than once round, slightly uneven.
        const double a = i / 80.0 * 2 * std::numbers::pi;
        const double wobble = 1 + 0.04 * std::sin(a * 3);
        points.emplace_back(centre.x() + rx * wobble * std::cos(a), centre.y() + ry * wobble * std::sin(a));
    }
    return points;
}

// Board 1: the lesson's plan drawn on the whiteboard.
void drawWhiteboard(BoardBuilder& b) {
    const auto blue = PaintColor::rgb(0.15, 0.35, 0.7);
    b.text({60, 40}, "Today: The Water Cycle", 30, PaintColor::rgb(0.1, 0.2, 0.45), true);
    // A broad highlighter stroke under the title, whose text box starts at y = 40 and is 52 high.
    b.stroke(wb::kHighlighter, {{60, 100}, {300, 98}, {560, 101}}, PaintColor::yellowColor(), 26);
    TPaintObject& sun = b.add(wb::kFilledOval, QRect(80, 170, 120, 120), PaintColor::rgb(0.9, 0.6, 0.0));
    // Filled shapes take their outline from the colour passed to add and their fill from
    // FBackColor.
    sun.FBackColor = PaintColor::rgb(1.0, 0.85, 0.2);
    for (const QRect& puff : {QRect(560, 180, 120, 80), QRect(630, 160, 130, 90), QRect(710, 185, 110, 75)}) {
        TPaintObject& cloud = b.add(wb::kFilledOval, puff, PaintColor::rgb(0.6, 0.65, 0.75), 2);
        cloud.FBackColor = PaintColor::rgb(0.88, 0.9, 0.95);
    }
    // Rain streaks under the clouds: the width of -14 makes each line move 15 to the left as it
    // falls 44.
    for (int i = 0; i < 5; ++i) b.add(wb::kLine, QRect(600 + i * 45, 285, -14, 45), blue, 3);
    b.add(wb::kTriangle, QRect(700, 420, 260, 180), PaintColor::rgb(0.2, 0.5, 0.2), 4);
    // The negative height makes this line rise, from (300, 520) to (529, 269).
    b.add(wb::kLine, QRect(300, 520, 230, -250), PaintColor::redColor(), 4);
    b.stroke(wb::kPencil, wave({40, 560}, 620, 18, 5), blue, 5);
    b.stroke(wb::kPencil, wave({40, 610}, 620, 14, 6), blue, 3);
    b.text({440, 400}, "evaporation", 18, PaintColor::redColor());
    b.text({600, 110}, "condensation", 18, blue);
    b.text({840, 300}, "rain", 18, blue);
    b.text({60, 660}, "Sea, lakes and rivers", 20, PaintColor::blackColor());
}

// Board 2: slide 1 with the teacher's notes on it.
void annotateSlide(BoardBuilder& b) {
    // Coordinates here are in the slide board's own size, which generateDemoContent takes from the
    // decoded first slide.
    b.stroke(wb::kPencil, loop({250, 240}, 220, 60), PaintColor::redColor(), 5);
    b.stroke(wb::kHighlighter, {{70, 288}, {200, 287}, {330, 289}}, PaintColor::greenColor(), 30);
    b.text({90, 610}, "Question: where does the rain come from?", 22, PaintColor::redColor(), true);
    // An arrow from the question up to the rain cloud.
    b.stroke(wb::kPencil, {{760, 590}, {800, 480}, {850, 380}, {815, 392}, {850, 380}, {856, 418}},
             PaintColor::redColor(), 5);
}

// Board 3: a short quiz with clip-art.
void drawQuiz(BoardBuilder& b) {
    b.text({60, 40}, "Quiz", 36, PaintColor::rgb(0.55, 0.1, 0.45), true);
    // The wrap width of 620 marks this text multi-line, and its four lines give it a box 148 high.
    b.text({60, 130},
           "1. What makes the water rise?\n2. What is a cloud made of?\n3. Name two kinds of precipitation.\n"
           "4. Where does the water go next?",
           22, PaintColor::blackColor(), false, 620);
    b.image(QRect(760, 60, 192, 192), clipArtPicture(3, 5));
    b.image(QRect(760, 300, 192, 192), clipArtPicture(4, 2));
    b.image(QRect(560, 520, 144, 144), clipArtPicture(7, 12));
    // Added after the questions, with a corner radius of 20, framing them from (40, 110) to (719,
    // 439).
    TPaintObject& box = b.add(wb::kRectangle, QRect(40, 110, 680, 330), PaintColor::rgb(0.55, 0.1, 0.45), 3);
    box.FRndRectRadius = 20;
    b.stroke(wb::kPencil, {{80, 520}, {130, 560}, {220, 470}}, PaintColor::greenColor(), 8);
    b.text({240, 500}, "Answers after the break!", 22, PaintColor::rgb(0.2, 0.5, 0.2));
}

// --- The attendee's voice ----------------------------------------------------------------------

// Exactly `blocks` voice blocks: the speech is cut (with a short fade) or padded with silence.
std::vector<std::uint8_t> questionBlocks(const std::string& text, int blocks) {
    // Falls back to the synthesised voice when eSpeak gives nothing, so a question is produced
    // either way.
    auto pcm = audio::speakWithEspeak(text, 175);
    if (!pcm) pcm = audio::synthesisedVoice(1.6);
    // Target length in samples: the number of blocks times the samples per voice block.
    const std::size_t samples = static_cast<std::size_t>(blocks) * audio::kSamplesPerBlock;
    // Leading silence of the synthesiser would waste the first block.
    const auto first =
        std::find_if(pcm->begin(), pcm->end(), [](std::int16_t s) { return std::abs(s) > 300; });
    // If no sample exceeds 300 in size, everything is erased and the question ends up as pure
    // silence after padding.
    pcm->erase(pcm->begin(), first);
    if (pcm->size() > samples) {
        pcm->resize(samples);
        // A linear fade over the last four frames. The first faded sample keeps its full level and
        // the last is scaled by 1/fade, so the cut does not end abruptly.
        const std::size_t fade = audio::kSamplesPerFrame * 4;
        for (std::size_t i = 0; i < fade; ++i) {
            auto& s = (*pcm)[samples - fade + i];
            s = static_cast<std::int16_t>(s * double(fade - i) / double(fade));
        }
    }
    // Pads shorter speech with zeros. Longer speech already has exactly this length.
    pcm->resize(samples, 0);
    return audio::encodeVoiceBlocks(*pcm);
}

// The rooms file's teacher uid, creator and supervisor all match kTeacherUid. boards.vbs and
// library/library.txt name the files written beside it under "demo", and active-board=2 is the
// slide board.
QByteArray roomsFile() {
    return QByteArrayLiteral(
        "# The demo classroom: room 1001 with its boards and library, and the scripted attendee.\n"
        "# Made by the resource generator; classroom-server --rooms demo.rooms loads it.\n"
        "version 8.0 Mar-01-2015 result=0\n"
        "company \"Veltrin Demo School\" id=1 moderators=5 lang=en host-type=0 host-value=0\n"
        "account teacher teacher 1000 \"Terry Teacher\" uid=101 display=Teacher email=teacher@demo.invalid\n"
        "account student1 student1 0 \"Sam Student\" uid=102 display=Sam email=student1@demo.invalid\n"
        "account student2 student2 0 \"Alex Attendee\" uid=103 display=Alex email=student2@demo.invalid\n"
        "account student3 student3 0 \"Robin Reader\" uid=104 display=Robin email=student3@demo.invalid\n"
        "account admin admin 1 \"Ada Administrator\" uid=105 display=Admin email=admin@demo.invalid\n"
        "# The scripted attendee (veltrin-attendee): an account of its own, allowed to speak.\n"
        "account pat pat-demo 0 \"Pat Pupil\" uid=106 display=Pat email=pat@demo.invalid microphone=yes\n"
        "room 1001 \"Demo Classroom\" mikes=2 capacity=50 recordings=yes appshare=yes video=yes "
        "topic=\"Welcome to the demo classroom\" description=\"A lesson in progress\" instructor=\"Terry "
        "Teacher\" "
        "creator=101 supervisor=101 boards=boards.vbs active-board=2 library=library/library.txt\n");
}

void generateDemoContent(ResourceWriter& writer) {
    // The PDFs and the converter's slide images are made here and deleted when the folder goes out
    // of scope. Only the copies made into the output remain.
    QTemporaryDir work;
    if (!work.isValid()) return writer.fail(QStringLiteral("demo: no temporary folder"));
    const QString lessonPdf = QDir(work.path()).filePath(kLessonName);
    const QString handoutPdf = QDir(work.path()).filePath(kHandoutName);
    if (!writeLessonPdf(lessonPdf) || !writeHandoutPdf(handoutPdf))
        return writer.fail(QStringLiteral("demo: cannot write the lesson's PDF files"));

    // The library: the lesson converted as a teacher's upload would convert it.
    const QString libraryPath = writer.pathFor(QStringLiteral("demo/library"), QStringLiteral("library.txt"));
    // The library folder is the parent of library.txt. The slide sub-folder and the handout are
    // both placed in it.
    QDir library = QFileInfo(libraryPath).dir();
    LibraryFolderSink sink(library, writer);
    // The slides work folder must exist before the conversion runs.
    QDir(work.path()).mkpath(QStringLiteral("slides"));
    PresentationJob job;
    job.pdfPath = lessonPdf;
    job.workFolder = QDir(work.path()).filePath(QStringLiteral("slides"));
    // A fixed moment, so that the folder's name stays the same from build to build.
    job.comment = presentationName(kTeacherUid, 1, 1767225600);
    job.group = "Science";
    job.quality = kSlideWidth;
    // A zero result is not enough on its own: without a first slide there is nothing to use as
    // board 2's background.
    if (const int result = uploadPdfAsSlides(job, sink); result != 0 || sink.firstSlide().isEmpty())
        return writer.fail(QStringLiteral("demo: converting the lesson failed (%1)").arg(result));
    QFile::remove(library.filePath(kHandoutName));
    if (!QFile::copy(handoutPdf, library.filePath(kHandoutName)))
        return writer.fail(QStringLiteral("demo: cannot copy the handout"));
    QStringList lines = sink.lines();
    lines
        << QStringLiteral("document \"%1\" \"Worksheet for after the lesson\" group=Science")
               .arg(kHandoutName)
        << QStringLiteral("link https://en.wikipedia.org/wiki/Water_cycle \"The water cycle (Wikipedia)\"")
        << QStringLiteral(
               "link https://www.usgs.gov/special-topics/water-science-school \"USGS Water Science School\"");
    writer.writeBytes(QStringLiteral("demo/library"), QStringLiteral("library.txt"),
                      "# The demo library: entries are numbered from 1 in this order.\n" +
                          lines.join(QLatin1Char('\n')).toUtf8() + '\n');

    // The board set: the whiteboard, slide 1 (active) and the quiz.
    const QImage slide = QImage::fromData(sink.firstSlide(), "JPEG");
    // Decoding is needed only for the board's size; the background keeps the original JPEG bytes.
    if (slide.isNull()) return writer.fail(QStringLiteral("demo: the first slide does not decode"));
    BoardBuilder whiteboard(kWhiteboard, "Whiteboard", 1024, 768);
    drawWhiteboard(whiteboard);
    BoardBuilder slideBoard(kSlideBoard, PresentationSlides::pageName(1, kLessonName.toStdString()),
                            slide.width(), slide.height());
    slideBoard.background(sink.firstSlide(), kPresentationId, 1);
    annotateSlide(slideBoard);
    BoardBuilder quiz(kQuizBoard, "Quiz", 1024, 768);
    drawQuiz(quiz);
    Bytes boards;
    // The set's order is whiteboard, slide board, quiz, matching indexes 1, 2 and 3.
    for (const BoardBuilder* b : {&whiteboard, &slideBoard, &quiz}) b->writeTo(boards);
    writer.writeBytes(
        QStringLiteral("demo"), QStringLiteral("boards.vbs"),
        QByteArray(reinterpret_cast<const char*>(boards.data()), static_cast<qsizetype>(boards.size())));

    // What the attendee says when it has the floor.
    const auto question = questionBlocks("Excuse me, why do clouds form?", kQuestionBlocks);
    // Checks that the encoder produced exactly the expected number of whole blocks from the padded
    // samples.
    if (question.size() != kQuestionBlocks * audio::kVoiceBlockBytes)
        return writer.fail(
            QStringLiteral("demo: the question does not encode to %1 blocks").arg(kQuestionBlocks));
    writer.writeBytes(
        QStringLiteral("demo/attendee"), QStringLiteral("question.vblk"),
        QByteArray(reinterpret_cast<const char*>(question.data()), static_cast<qsizetype>(question.size())));

    writer.writeBytes(QStringLiteral("demo"), QStringLiteral("demo.rooms"), roomsFile());
}

}  // namespace

VELTRIN_RESOURCE_FAMILY("demo-content", &generateDemoContent);

}  // namespace veltrin::resgen
