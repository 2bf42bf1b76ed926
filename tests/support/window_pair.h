// Two boards in this process joined by one socat cable: White's on COM1, Black's on COM2 (chosen,
// colour included, before Start). Each loads its own copy of the library, since a library serves
// one line per process.
#pragma once

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "process.h"
#include "window.h"

namespace qxj::test {

class WindowPair {
public:
    WindowPair()
        : cable_({"socat", "PTY,link=" + End(1) + ",raw,echo=0", "PTY,link=" + End(2) + ",raw,echo=0"}, -1,
                 dir_.path + "/socat.err") {
        laid_ = WaitUntil([&] { return std::filesystem::exists(End(1)) && std::filesystem::exists(End(2)); },
                          std::chrono::milliseconds(20000));
        setenv("QXJCOM_COM1", End(1).c_str(), 1);
        setenv("QXJCOM_COM2", End(2).c_str(), 1);
        for (const char* side : {"white", "black"}) {
            const std::string own = dir_.path + "/" + side;
            std::filesystem::create_directory(own);
            std::filesystem::copy_file(std::string(QXJ_RUN_DIR) + "/qxjcom.dll", own + "/qxjcom.dll");
        }
        white_.emplace(RunDir, QString::fromStdString(dir_.path + "/white"));
        black_.emplace(RunDir, QString::fromStdString(dir_.path + "/black"));
        white_->ChooseColour(White);
        (*black_)->Com21->trigger();
    }

    // Whether the cable came up; the boards are there either way.
    bool Laid() const { return laid_; }
    // Black's board ends and the cable is cut, as the launcher cuts it when one board of a pair
    // has ended; true once the cable and its ends have gone.
    bool BlackGoes() {
        black_.reset();
        cable_.Signal(SIGTERM);
        return cable_.WaitExit(std::chrono::milliseconds(20000)) && !std::filesystem::exists(End(1));
    }
    Window& white() { return *white_; }
    Window& black() { return *black_; }

private:
    std::string End(int port) const { return dir_.path + "/com" + std::to_string(port); }

    TempDir dir_;
    Child cable_;
    bool laid_ = false;
    std::optional<Window> white_, black_;
};

}  // namespace qxj::test
