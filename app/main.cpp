#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "form_fonts.h"
#include "gotest.h"
#include "number.h"
#include "terms.h"

namespace {

// Qt takes its own options from the command line. Those that choose the display and place the
// window are kept, as on any X program; the others (-qwindowtitle, -style, -stylesheet, -reverse,
// -session, ...) would change what the window shows or bring back a session, and are dropped.
std::vector<char*> WindowSystemArguments(int argc, char** argv) {
    static constexpr std::string_view kept[] = {"-display", "-platform", "-geometry", "-qwindowgeometry"};
    std::vector<char*> arguments{argv[0]};
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view option = argv[i];
        if (option.starts_with("--")) option.remove_prefix(1);
        if (std::find(std::begin(kept), std::end(kept), option) == std::end(kept)) continue;
        arguments.push_back(argv[i]);
        arguments.push_back(argv[++i]);
    }
    arguments.push_back(nullptr);
    return arguments;
}

// The value of `--name VALUE` or `--name=VALUE`; the last one given wins. Without a value the
// program ends with `missing` on stderr.
std::optional<std::string> OptionValue(int argc, char** argv, std::string_view name, const char* missing) {
    std::optional<std::string> value;
    const std::string withEquals = std::string(name) + "=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == name) {
            if (i + 1 >= argc) {
                std::fputs(missing, stderr);
                std::exit(2);
            }
            value = argv[++i];
        } else if (option.starts_with(withEquals)) {
            value = std::string(option.substr(withEquals.size()));
        }
    }
    return value;
}

// --handicap N (2..9) and --komi K (0, or a half point from 0.5 to 9.5): the terms of the games of
// this run, until the menu chooses others. A value out of range ends the program as --resume does.
struct TermsArguments {
    int32_t handicap = 0;
    std::optional<double> komi;
};

TermsArguments TermsFrom(int argc, char** argv) {
    static constexpr const char* badHandicap = "qxjboard: --handicap takes a number of stones from 2 to 9\n";
    static const std::string badKomi = std::string("qxjboard: --komi takes ") + qxj::KomiRule(qxj::KomiUse::Board) + "\n";
    TermsArguments terms;
    if (const auto text = OptionValue(argc, argv, "--handicap", badHandicap)) {
        const std::optional<int32_t> n = qxj::ParseInteger(*text, 2, 9);
        if (!n) {
            std::fputs(badHandicap, stderr);
            std::exit(2);
        }
        terms.handicap = *n;
    }
    if (const auto text = OptionValue(argc, argv, "--komi", badKomi.c_str())) {
        const auto komi = qxj::ParseKomi(*text, qxj::KomiUse::Board);
        if (!komi) {
            std::fputs(badKomi.c_str(), stderr);
            std::exit(2);
        }
        terms.komi = *komi;
    }
    return terms;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Under a file-size limit a write is to fail and be reported, not to end the program.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::optional<std::string> resume =
        OptionValue(argc, argv, "--resume", "qxjboard: --resume takes a game record's file, or last\n");
    const TermsArguments terms = TermsFrom(argc, argv);
    std::vector<char*> arguments = WindowSystemArguments(argc, argv);
    int count = static_cast<int>(arguments.size()) - 1;
    std::thread fonts = ReadFontConfiguration();
    QApplication application(count, arguments.data());
    if (fonts.joinable()) fonts.join();
    PrepareApplication();
    TForm1 form(qxj::ProgramDirectory());
    // A library that failed to load ends the program before the window is ever shown.
    if (form.EndRequested()) return EXIT_FAILURE;
    if (terms.handicap != 0) form.SetHandicap(terms.handicap);
    if (terms.komi) form.SetKomi(terms.komi);
    form.show();
    // Over the window on the screen, so that a box about the file stands over the board.
    if (resume) QTimer::singleShot(0, &form, [&form, &resume] { form.ResumeGame(*resume); });
    return application.exec();
}
