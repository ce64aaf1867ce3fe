/*
 * Keeps one board per file, named wb-<index>.wbf, in a single folder. store encodes a board
 * through BoardSnapshot and writes it via QSaveFile, so the file is either replaced completely or
 * left as it was. load and loadFile read a file back into a BoardState and an object list.
 * listFiles finds the files by their names and orders them by the index in the name, and removeAll
 * deletes only those files.
 */
#include "whiteboard/boards/BoardFiles.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include "core/VeltrinTools.h"
#include "wire/Log.h"

namespace veltrin::wb {

namespace {

// Only names of exactly the form wb-<digits>.wbf, optionally with a minus sign, give an index.
// Names such as wb-1.wbf.bak or wb-x.wbf do not, and neither does a digit run that toInt cannot
// fit into an int.
std::optional<int> indexOfFileName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^wb-(-?\\d+)\\.wbf$"));
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    const int index = m.captured(1).toInt(&ok);
    return ok ? std::optional<int>(index) : std::nullopt;
}

}  // namespace

BoardFiles::BoardFiles() : folder_(VeltrinTools::getVeltrinTempDir()) {}

QString BoardFiles::fileName(std::int32_t index) { return QStringLiteral("wb-%1.wbf").arg(index); }

QString BoardFiles::pathFor(std::int32_t index) const { return QDir(folder_).filePath(fileName(index)); }

bool BoardFiles::exists(std::int32_t index) const { return QFileInfo::exists(pathFor(index)); }

bool BoardFiles::store(const BoardState& board, const PaintObjectList& objects) const {
    return storeBytes(board.Index, BoardSnapshot::fileBytes(board, objects));
}

// The write counts only when every byte is written and commit succeeds. Otherwise commit is never
// reached and QSaveFile discards its temporary file, so the previous board file stays intact.
bool BoardFiles::storeBytes(std::int32_t index, const Bytes& bytes) const {
    const QString path = pathFor(index);
    // A board is replaced whole or not at all: a reader never sees half a file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()) ||
        !file.commit()) {
        logf("failed create wb file: %s", path.toUtf8().constData());
        return false;
    }
    return true;
}

std::optional<BoardReadResult> BoardFiles::loadFile(const QString& path, BoardState& board, PaintObjectList& objects) {
    QFile file(path);
    // The size is checked before readAll, so an oversized file is never read into memory. An
    // unopenable or oversized file gives nothing.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes) return std::nullopt;
    const QByteArray data = file.readAll();
    MemoryInputStream in(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                                       static_cast<std::size_t>(data.size())));
    // Whatever readFromStream returns is handed back, so a cut-off file still gives a result, and
    // its complete() tells whether the board was whole.
    return BoardSnapshot::readFromStream(in, false, board, objects);
}

std::optional<BoardReadResult> BoardFiles::load(std::int32_t index, BoardState& board, PaintObjectList& objects) const {
    return loadFile(pathFor(index), board, objects);
}

// Pairs sort by index first and path second, so wb-2.wbf comes before wb-10.wbf, which name order
// would reverse. wb-01.wbf and wb-1.wbf share index 1 and are ordered by their path.
QStringList BoardFiles::listFiles() const {
    const QDir dir(folder_);
    QStringList names = dir.entryList({QStringLiteral("*.wbf")}, QDir::Files);
    std::vector<std::pair<int, QString>> boards;
    for (const QString& name : names) {
        if (const auto index = indexOfFileName(name)) boards.emplace_back(*index, dir.filePath(name));
    }
    std::sort(boards.begin(), boards.end());
    QStringList paths;
    for (const auto& b : boards) paths << b.second;
    return paths;
}

// Only files whose names listFiles recognises are removed; other .wbf files in the folder stay.
void BoardFiles::removeAll() const {
    for (const QString& path : listFiles()) QFile::remove(path);
}

}  // namespace veltrin::wb
