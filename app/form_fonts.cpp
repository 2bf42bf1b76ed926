#include "form_fonts.h"

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

#include <clocale>

namespace {

// The first of the families that is installed, alone. A font that names more than one family makes
// every face and size it loads ask the font configuration for a sorted list of fallback fonts at
// once, which costs more than loading the face; with one family that list waits for a character
// the face lacks. When none is installed, the whole list goes to the font matching as it is.
QStringList FirstInstalled(const QStringList& families) {
    for (const QString& family : families)
        if (!QFontDatabase::styles(family).isEmpty()) return {family};
    return families;
}

}  // namespace

QFont FormFont(Face face, int pixels) {
    static const QStringList gothic = FirstInstalled(
        {QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic")});
    static const QStringList times = FirstInstalled(
        {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
    static const QStringList terminal = FirstInstalled(
        {QStringLiteral("Terminal"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono")});
    QFont font;
    font.setFamilies(face == Face::Gothic ? gothic : face == Face::Times ? times : terminal);
    font.setStyleHint(face == Face::Gothic ? QFont::SansSerif : face == Face::Times ? QFont::Serif
                                                                                    : QFont::Monospace);
    font.setPixelSize(pixels);
    return font;
}

std::thread ReadFontConfiguration() {
    if (std::thread::hardware_concurrency() < 2) return {};
    // QApplication sets the user's locale as it starts, and the configuration's numbers are read in
    // the locale in force: set it first, so that it is the same before, during and after.
    std::setlocale(LC_ALL, "");
    return std::thread([] { FcInit(); });
}
