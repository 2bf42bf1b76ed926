// Damaged files at start-up, through the real window: a "Black.Bmp" cut short or full of garbage,
// and a qxjcom.dll that is text or a cut-short copy of the real one. Each gives its message, and
// nothing crashes.
#include <link.h>

#include <QTemporaryDir>

#include "window_rig.h"

namespace {

using namespace qxj;
using namespace qxj::robust;

void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Every box of start-up, answered with OK as it opens.
struct Boxes {
    Boxes() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                seen.push_back({box->text(), box->icon()});
                box->button(QMessageBox::Ok)->click();
            }
        });
        timer.start(10);
    }
    std::vector<std::pair<QString, QMessageBox::Icon>> seen;
    QTimer timer;
};

// Builds the window with `cwd` as the working directory (the tiles) and `programDir` as the
// library's folder, and shows it unless start-up asked the program to end.
std::unique_ptr<TForm1> Open(const QString& cwd, const QString& programDir) {
    const QString previous = QDir::currentPath();
    QDir::setCurrent(cwd);
    auto form = std::make_unique<TForm1>(programDir.toStdString());
    if (!form->EndRequested()) {
        form->show();
        form->grab();  // a full repaint with whatever tiles there are
    }
    QDir::setCurrent(previous);
    return form;
}

TEST(DamagedFiles, BlackTileCutShortOrGarbage) {
    const QByteArray tile = ReadFile(RunDir + "/Black.Bmp");
    ASSERT_GT(tile.size(), 54);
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
        QFile::remove(dir.filePath(QStringLiteral("Black.Bmp")));
        Write(dir.filePath(QStringLiteral("Black.Bmp")), c.bytes);
        Boxes boxes;
        const auto form = Open(dir.path(), RunDir);
        EXPECT_FALSE(form->EndRequested());
        if (c.bytes == tile) {
            EXPECT_TRUE(boxes.seen.empty());
            EXPECT_EQ(*form->View().BoardImages[0], QImage(RunDir + "/Black.Bmp"));
            continue;
        }
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_TRUE(boxes.seen[0].first.startsWith(QStringLiteral("Cannot load \"Black.Bmp\": ")))
            << boxes.seen[0].first.toStdString();
        EXPECT_EQ(boxes.seen[0].second, QMessageBox::Critical);
        EXPECT_TRUE(form->View().BoardImages[0]->isNull()) << "a damaged tile must not be drawn";
        EXPECT_EQ(form->View().BoardImages[1], nullptr);
    }
}

// Where the bytes of the library's loadable segments end.
qint64 LoadableEnd(const QByteArray& library) {
    const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(library.constData());
    qint64 end = 0;
    for (int i = 0; i < header->e_phnum; ++i) {
        const auto* segment =
            reinterpret_cast<const ElfW(Phdr)*>(library.constData() + header->e_phoff + i * sizeof(ElfW(Phdr)));
        if (segment->p_type == PT_LOAD) end = std::max<qint64>(end, segment->p_offset + segment->p_filesz);
    }
    return end;
}

TEST(DamagedFiles, LibraryThatIsNotOne) {
    const QByteArray library = ReadFile(RunDir + "/qxjcom.dll");
    ASSERT_TRUE(library.startsWith("\x7f" "ELF"));
    const qint64 end = LoadableEnd(library);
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
        Write(dir.filePath(QStringLiteral("qxjcom.dll")), c.bytes);
        Boxes boxes;
        const auto form = Open(RunDir, dir.path());
        if (c.loads) {
            EXPECT_TRUE(boxes.seen.empty());
            EXPECT_TRUE(form->Link().Complete());
            EXPECT_FALSE(form->EndRequested());
            continue;
        }
        ASSERT_EQ(boxes.seen.size(), 1u) << "only the first failure waits for the user";
        EXPECT_EQ(boxes.seen[0].first, QStringLiteral("DLL can not open"));
        EXPECT_TRUE(form->EndRequested());
        EXPECT_EQ(form->Link().handle, nullptr);
    }
}

}  // namespace
