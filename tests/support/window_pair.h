// Two boards in this process joined by one cable: White's on COM1, Black's on COM2 (chosen,
// colour included, before Start). Each loads its own copy of the library, since a library serves
// one line per process. The cable is a pty pair, or TCP on loopback as ./run --listen and
// --connect lay it (scripts/tcp_cable.sh, White's end listening).
#pragma once

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "process.h"
#include "window.h"

namespace qxj::test {

enum class PairCable { Pty, Tcp };

class WindowPair {
public:
    explicit WindowPair(PairCable kind = PairCable::Pty) {
        if (kind == PairCable::Pty) {
            cable_ = std::make_unique<Child>(
                std::vector<std::string>{"socat", "PTY,link=" + End(1) + ",raw,echo=0", "PTY,link=" + End(2) + ",raw,echo=0"},
                -1, dir_.path + "/socat.err");
        } else {
            LayTcp();
        }
        laid_ = laid_ || WaitUntil([&] { return std::filesystem::exists(End(1)) && std::filesystem::exists(End(2)); },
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
    Window& white() { return *white_; }
    Window& black() { return *black_; }
    // Black's board ends and its cable goes, as the launcher takes it down when a board has ended
    // (the pair's one cable, or the connecting side's end of TCP); true once White's end has gone.
    bool BlackGoes() {
        black_.reset();
        Child& cut = connector_ ? *connector_ : *cable_;
        cut.Signal(SIGTERM);
        return cut.WaitExit(std::chrono::milliseconds(20000)) &&
               WaitUntil([&] { return !std::filesystem::exists(End(1)); }, std::chrono::milliseconds(20000));
    }

    // What the cable said, for failure messages.
    std::string CableLog() const {
        std::string log;
        for (const char* name : {"/socat.err", "/listen.err", "/connect.err"}) log += ReadFile(dir_.path + name);
        return log;
    }

private:
    std::string End(int port) const { return dir_.path + "/com" + std::to_string(port); }

    void LayTcp() {
        const std::string address = "127.0.0.1:" + std::to_string(FreePort());
        cable_ = std::make_unique<Child>(std::vector<std::string>{ScriptsDir + "/tcp_cable.sh", "--listen", address, End(1)},
                                         -1, dir_.path + "/listen.err");
        if (!WaitUntil([&] { return std::filesystem::exists(End(1)); }, std::chrono::milliseconds(20000))) return;
        // socat listens a moment after its link appears, and the connecting side gives up on a
        // refusal: it tries again until it is through.
        for (int tries = 0; tries < 50 && !std::filesystem::exists(End(2)); ++tries) {
            connector_ = std::make_unique<Child>(
                std::vector<std::string>{ScriptsDir + "/tcp_cable.sh", "--connect", address, End(2)}, -1,
                dir_.path + "/connect.err");
            WaitUntil([&] { return std::filesystem::exists(End(2)) || !connector_->Running(); },
                      std::chrono::milliseconds(20000));
        }
    }

    TempDir dir_;
    std::unique_ptr<Child> cable_, connector_;
    bool laid_ = false;
    std::optional<Window> white_, black_;
};

}  // namespace qxj::test
