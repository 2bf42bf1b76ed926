// Damaged files at start-up, through the real window: a "Black.Bmp" cut short or full of garbage,
// and a qxjcom.dll that is text or a cut-short copy of the real one. Each gives its message, and
// nothing crashes.
#include <link.h>

#include <QTemporaryDir>

#include "answerer.h"
#include "window.h"

namespace {

using namespace qxj;
using namespace qxj::test;

// The window built with `cwd` as the working directory (the tiles) and `programDir` as the
// library's folder, fully repainted with whatever tiles there are.
std::unique_ptr<TForm1> Open(const QString& cwd, const QString& programDir) {
    CurrentDir keep;
    auto form = OpenForm(cwd, programDir);
    // grab() renders the whole widget off screen, so the paint code runs even with a tile missing.
    // A form that has already asked to end is returned unpainted.
    if (!form->EndRequested()) form->grab();
    return form;
}

TEST(DamagedFiles, BlackTileCutShortOrGarbage) {
    const QByteArray tile = ReadBytes(RunDir + "/Black.Bmp");
    // A BMP starts with a 14-byte file header and a 40-byte info header, 54 in all. A tile no
    // longer than that would make the header-only case equal to the whole file.
    ASSERT_GT(tile.size(), 54);
    // Cuts run from nothing to the full file. With a 1254-byte tile, half the pixels means 54 +
    // 1200 / 2 = 654 bytes.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"garbage", "GIF89a but not really, just words"},
        {"file header only", tile.left(14)},
        {"headers without pixels", tile.left(54)},
        {"half the pixels", tile.left(54 + (tile.size() - 54) / 2)},
        {"one byte short", tile.left(tile.size() - 1)},
        {"whole", tile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        for (const char* file : TileFiles) QFile::copy(RunDir + "/" + file, dir.filePath(QString::fromLatin1(file)));
        // QFile::copy carries permissions over, so the copy is removed and the damaged tile is
        // written as a new file.
        QFile::remove(dir.filePath(QStringLiteral("Black.Bmp")));
        WriteBytes(dir.filePath(QStringLiteral("Black.Bmp")), c.bytes);
        // Must exist before Open, because the message box comes up while the form is being built.
        Answerer boxes;
        const auto form = Open(dir.path(), RunDir);
        EXPECT_FALSE(form->EndRequested());
        if (c.bytes == tile) {
            EXPECT_TRUE(boxes.seen.empty());
            EXPECT_EQ(*form->View().BoardImages[0], QImage(RunDir + "/Black.Bmp"));
            continue;
        }
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_TRUE(boxes.seen[0].text.startsWith(QStringLiteral("Cannot load \"Black.Bmp\": ")))
            << boxes.seen[0].text.toStdString();
        EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Critical);
        // The image object exists but holds no picture. The next slot is still a null pointer
        // although its file is intact, so loading stops at the first failure.
        EXPECT_TRUE(form->View().BoardImages[0]->isNull()) << "a damaged tile must not be drawn";
        EXPECT_EQ(form->View().BoardImages[1], nullptr);
    }
}

// Where the bytes of the library's loadable segments end.
qint64 LoadableEnd(const QByteArray& library) {
    // Headers are read in place with no bounds checks: pass only a complete ELF file of this
    // machine's word size.
    const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(library.constData());
    qint64 end = 0;
    for (int i = 0; i < header->e_phnum; ++i) {
        const auto* segment =
            reinterpret_cast<const ElfW(Phdr)*>(library.constData() + header->e_phoff + i * sizeof(ElfW(Phdr)));
        // p_filesz, not p_memsz, because zero-filled memory takes no room in the file. Segments at
        // 0 + 4096 and 8192 + 1000 give 9192.
        if (segment->p_type == PT_LOAD) end = std::max<qint64>(end, segment->p_offset + segment->p_filesz);
    }
    return end;
}

TEST(DamagedFiles, LibraryThatIsNotOne) {
    const QByteArray library = ReadBytes(RunDir + "/qxjcom.dll");
    // The literal is split because \x7fE would be read as one longer hex escape.
    ASSERT_TRUE(library.startsWith("\x7f" "ELF"));
    const qint64 end = LoadableEnd(library);
    // Above 4096, half of the end is at least 2048, so the cuts at 64, 2000, end / 2 and end - 1
    // stay in rising order.
    ASSERT_GT(end, 4096);
    const struct {
        const char* name;
        QByteArray bytes;
        bool loads;
    } cases[] = {
        {"text", "initcom newgame sendxy receivexy closecom\n", false},
        {"ELF header only", library.left(64), false},
        {"cut inside its first segment", library.left(2000), false},
        {"cut halfway through its segments", library.left(end / 2), false},
        {"one byte short of its segments", library.left(end - 1), false},
        {"every segment, nothing after", library.left(end), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        WriteBytes(dir.filePath(QStringLiteral("qxjcom.dll")), c.bytes);
        Answerer boxes;
        // The tiles come intact from RunDir, so a box here can only concern the library.
        const auto form = Open(RunDir, dir.path());
        if (c.loads) {
            EXPECT_TRUE(boxes.seen.empty());
            EXPECT_TRUE(form->Link().Complete());
            EXPECT_FALSE(form->EndRequested());
            continue;
        }
        ASSERT_EQ(boxes.seen.size(), 1u) << "only the first failure waits for the user";
        EXPECT_EQ(boxes.seen[0].text, QStringLiteral("DLL can not open"));
        EXPECT_TRUE(form->EndRequested());
        EXPECT_EQ(form->Link().handle, nullptr);
    }
}

}  // namespace
