// The session as a state machine: scripts of packets in and out, on a fake clock. The first
// scripts replay GNU Go's own traces byte for byte.
//
// Script lines:
//   begin C | move X Y [no]   start as colour C (1 Black, 2 White) | hand a local move over (or
//                             find it refused)
//   terms H F C               the next game's terms: handicap, first colour, position check
//   agreed H F | agreed none  the terms both ends agree on | none yet
//   undo N [no]               ask the peer to take back N moves (or find that it cannot go now)
//   undoanswer NAME           where our request stands: None Pending Taken Refused
//   answersundos | peerundo N | answerundo yes|no   the host answers the peer's requests | the
//                             request waiting for it | its answer
//   refusedundo N             the peer's request refused at once, told once (0: none)
//   < PACKET                  the peer sends
//   > PACKET                  we must have sent exactly this next
//   wait MS                   time passes, the session ticking every 10 ms
//   quiet                     we sent nothing since the last check
//   got X Y | nothing         the next received move | no received move
//   phase NAME
//   raw HEX...                the peer sends these bytes
//   talk TEXT                 the peer talks: TEXT as bytes, '|' for a line's end, '^' for a bell
//   skip                      forget what we sent so far
//   there | gone CAUSE        the far end is there | is gone for CAUSE
//   hangup                    the device reports that the line hung up
//   used                      the far end on this line took part in an earlier exchange (before begin)
//   again yes|no              an offer refused for silence goes on | stays refused
//   words [TEXT]              the far end's last words
// PACKET is four hex bytes ("01 a1 a0 80", a comment may follow) or "CMD S A VALUE" with CMD one of
// OK DENY NEWGAME QUERY ANSWER MOVE UNDO EXT and a MOVE value written as B<point> or W<point>.
#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gmp_session.h"
#include "position.h"

namespace {

using namespace std::chrono_literals;
using qxj::gmp::Command;
using qxj::gmp::Packet;
using qxj::gmp::PacketBytes;
using qxj::gmp::Phase;
using qxj::gmp::Refusal;
using qxj::gmp::Session;

// Decides between the two written forms of a packet and ends the byte list of a raw line. The
// length test comes first, so both index reads stay in range, and the casts are needed because
// isxdigit is undefined for negative char values. OK has two letters as well but they are no hex
// digits, so it is still read as a command name.
bool IsHexByte(const std::string& t) {
    return t.size() == 2 && std::isxdigit(static_cast<unsigned char>(t[0])) &&
           std::isxdigit(static_cast<unsigned char>(t[1]));
}

// The rest of a script line, without a comment ("  (...)").
std::string RestOfLine(std::istringstream& in) {
    std::string text;
    // The caller has already read the operation word, so what is left begins with a space or is
    // empty.
    std::getline(in, text);
    // A comment needs two spaces before its bracket; after a single space it stays part of the
    // text. Without a comment find gives npos, and substr then keeps the whole line.
    text = text.substr(0, text.find("  ("));
    // For an empty or blank text find_first_not_of gives npos, on which substr would throw. min
    // turns that into the length, so the result is empty; this is how a bare words or cause line
    // comes to expect an empty string.
    return text.substr(std::min(text.find_first_not_of(' '), text.size()));
}

// Serves both directions, reading from just after the < or >. Hex bytes are taken as they stand,
// checksum included, so a script in that form holds the session to the bytes of a real trace. The
// named form goes through Encode and therefore cannot express a damaged packet. What follows the
// packet on the line is left unread.
PacketBytes ParsePacket(std::istringstream& in) {
    std::string first;
    in >> first;
    if (IsHexByte(first)) {
        PacketBytes b{};
        b[0] = static_cast<uint8_t>(std::stoi(first, nullptr, 16));
        for (int i = 1; i < 4; ++i) {
            std::string t;
            in >> t;
            // A byte missing from the script leaves t empty and makes stoi throw, which fails the
            // test instead of sending a short packet.
            b[i] = static_cast<uint8_t>(std::stoi(t, nullptr, 16));
        }
        return b;
    }
    // A word that is not in this table makes names.at throw below, so a misspelt command cannot
    // pass as another one.
    static const std::map<std::string, Command> names = {
        {"OK", Command::Ok},         {"DENY", Command::Deny},     {"NEWGAME", Command::NewGame},
        {"QUERY", Command::Query},   {"ANSWER", Command::Answer}, {"MOVE", Command::Move},
        {"UNDO", Command::Undo},     {"EXT", Command::Extended}};
    int s = 0, a = 0;
    std::string value;
    in >> s >> a >> value;
    uint16_t v = 0;
    // A letter gives the colour of the stone: W61 becomes 512 | 61 = 573, and B146 stays 146
    // because Black has no bit set. Other values, such as the 1023 of an OK, are plain numbers.
    if (value[0] == 'B' || value[0] == 'W')
        v = static_cast<uint16_t>((value[0] == 'W' ? qxj::gmp::MoveWhiteBit : 0) | std::stoi(value.substr(1)));
    else
        v = static_cast<uint16_t>(std::stoi(value));
    // Encode adds the checksum, so MOVE 1 0 W61 comes out as 01 92 d4 bd, the same bytes that the
    // first script writes in hex.
    return qxj::gmp::Encode(Packet{s != 0, a != 0, names.at(first), v});
}

// Packets are compared through this text, so a failed check shows both of them in the notation of
// the scripts. Eleven characters and the terminator fit into the 16 bytes.
std::string Hex(const PacketBytes& b) {
    char text[16];
    std::snprintf(text, sizeof text, "%02x %02x %02x %02x", b[0], b[1], b[2], b[3]);
    return text;
}

void RunScript(const std::vector<std::string>& script) {
    auto now = qxj::gmp::Time{} + 1h;
    Session s(now);
    std::deque<uint8_t> sent;
    auto collect = [&] {
        for (uint8_t b : s.TakeOutput()) sent.push_back(b);
    };
    static const std::map<std::string, Phase> phases = {{"NoGame", Phase::NoGame},
                                                        {"Offering", Phase::Offering},
                                                        {"AwaitingNewGame", Phase::AwaitingNewGame},
                                                        {"Playing", Phase::Playing},
                                                        {"Refused", Phase::Refused}};
    for (const std::string& line : script) {
        SCOPED_TRACE(line);
        std::istringstream in(line);
        std::string op;
        in >> op;
        if (op == "begin") {
            int c;
            in >> c;
            s.Begin(c, now);
        } else if (op == "move") {
            int x, y;
            std::string no;
            in >> x >> y >> no;
            EXPECT_EQ(s.QueueMove({x, y}, now), no != "no");
        } else if (op == "terms") {
            qxj::gmp::Terms t;
            in >> t.handicap >> t.firstColour >> t.check;
            ASSERT_EQ(qxj::gmp::TermsFault(t), "");
            s.SetTerms(t);
        } else if (op == "agreed") {
            std::string first;
            in >> first;
            if (first == "none") {
                EXPECT_FALSE(s.agreedTerms().has_value());
            } else {
                int first_colour;
                in >> first_colour;
                ASSERT_TRUE(s.agreedTerms().has_value());
                EXPECT_EQ(s.agreedTerms()->handicap, std::stoi(first));
                EXPECT_EQ(s.agreedTerms()->firstColour, first_colour);
            }
        } else if (op == "undo") {
            int n;
            std::string no;
            in >> n >> no;
            EXPECT_EQ(s.RequestUndo(n, now), no != "no");
        } else if (op == "undoanswer") {
            static const std::map<std::string, qxj::gmp::UndoAnswer> answers = {
                {"None", qxj::gmp::UndoAnswer::None},
                {"Pending", qxj::gmp::UndoAnswer::Pending},
                {"Taken", qxj::gmp::UndoAnswer::Taken},
                {"Refused", qxj::gmp::UndoAnswer::Refused}};
            std::string name;
            in >> name;
            EXPECT_EQ(static_cast<int>(s.undoAnswer()), static_cast<int>(answers.at(name)));
        } else if (op == "answersundos") {
            s.AnswerUndos();
        } else if (op == "peerundo") {
            int n;
            in >> n;
            EXPECT_EQ(s.peerUndo(), n);
        } else if (op == "refusedundo") {
            int n;
            in >> n;
            EXPECT_EQ(s.TakeRefusedUndo(), n);
        } else if (op == "answerundo") {
            std::string yes;
            in >> yes;
            EXPECT_TRUE(s.AnswerUndo(yes == "yes", now));
        } else if (op == "<") {
            const PacketBytes b = ParsePacket(in);
            s.Receive(b.data(), b.size(), now);
        } else if (op == ">") {
            const PacketBytes want = ParsePacket(in);
            collect();
            ASSERT_GE(sent.size(), 4u) << "nothing sent";
            PacketBytes got;
            for (auto& b : got) {
                b = sent.front();
                sent.pop_front();
            }
            ASSERT_EQ(Hex(got), Hex(want));
        } else if (op == "quiet") {
            collect();
            ASSERT_TRUE(sent.empty()) << sent.size() << " bytes sent, first " << int(sent.front());
        } else if (op == "wait") {
            int ms;
            in >> ms;
            for (int t = 0; t < ms; t += 10) {
                now += 10ms;
                s.Tick(now);
            }
        } else if (op == "got") {
            int x, y;
            in >> x >> y;
            const auto m = s.TakeMove();
            ASSERT_TRUE(m.has_value()) << "no move received";
            EXPECT_EQ(m->x, x);
            EXPECT_EQ(m->y, y);
        } else if (op == "nothing") {
            EXPECT_FALSE(s.TakeMove().has_value());
        } else if (op == "raw") {
            std::vector<uint8_t> bytes;
            for (std::string t; in >> t && IsHexByte(t);) bytes.push_back(static_cast<uint8_t>(std::stoi(t, nullptr, 16)));
            s.Receive(bytes.data(), bytes.size(), now);
        } else if (op == "talk") {
            std::string text = RestOfLine(in);
            for (char& c : text) c = c == '|' ? '\n' : c == '^' ? '\a' : c;
            s.Receive(reinterpret_cast<const uint8_t*>(text.data()), text.size(), now);
        } else if (op == "skip") {
            collect();
            sent.clear();
        } else if (op == "hangup") {
            s.HungUp();
        } else if (op == "used") {
            s.SetLineUsed(true);
        } else if (op == "there") {
            EXPECT_EQ(s.goneCause(), "");
        } else if (op == "gone" || op == "words") {
            const std::string text = RestOfLine(in);
            EXPECT_EQ(op == "gone" ? s.goneCause() : s.lastWords(), text);
        } else if (op == "again") {
            std::string expected;
            in >> expected;
            EXPECT_EQ(s.OfferAgain(now), expected == "yes");
        } else if (op == "refusal") {
            static const std::map<std::string, Refusal> refusals = {{"None", Refusal::None},
                                                                    {"Silence", Refusal::Silence},
                                                                    {"SameColour", Refusal::SameColour},
                                                                    {"Denied", Refusal::Denied},
                                                                    {"NoColour", Refusal::NoColour},
                                                                    {"OtherPosition", Refusal::OtherPosition},
                                                                    {"OtherSize", Refusal::OtherSize},
                                                                    {"TooManyStones", Refusal::TooManyStones},
                                                                    {"HungUp", Refusal::HungUp},
                                                                    {"StillInGame", Refusal::StillInGame},
                                                                    {"OtherHandicap", Refusal::OtherHandicap},
                                                                    {"HandicapNotTaken", Refusal::HandicapNotTaken}};
            std::string name;
            in >> name;
            EXPECT_EQ(static_cast<int>(s.refusal()), static_cast<int>(refusals.at(name)));
        } else if (op == "cause") {
            EXPECT_EQ(qxj::gmp::RefusalCause(s, "/dev/ttyS0"), RestOfLine(in));
        } else if (op == "phase") {
            std::string name;
            in >> name;
            ASSERT_EQ(static_cast<int>(s.phase()), static_cast<int>(phases.at(name)));
        } else {
            FAIL() << "bad script line";
        }
    }
    collect();
    EXPECT_TRUE(sent.empty()) << "sent more than the script expects";
}

// One entry makes one test. The name appears in failure reports and, shortened, in the test's own
// name, so it should say what the script is about in its first words.
struct Script {
    const char* name;
    std::vector<std::string> lines;
};

// We are Black; the opening of every Black script below.
const std::vector<std::string> BlackAgainstGnuGo = {
    "begin 1",
    "> 01 a1 a0 80  NEWGAME",
    "< 03 ba b0 87  QUERY rules",
    "> 02 c3 c0 81  ANSWER 1",
    "< 00 b9 b0 89  QUERY size",
    "> 01 d4 c0 93  ANSWER 19",
    "< 03 bb b0 88  QUERY handicap",
    "> 02 c3 c0 81  ANSWER 1",
    "< 00 bb b0 8b  QUERY colour",
    "> 01 c3 c0 82  ANSWER 2 (black)",
    "phase Offering",
    "< 02 88 87 ff  OK",
    "phase Playing",
    "wait 1490  (our first move waits for a question the OK may have hidden)",
    "> 01 c3 c0 82  ANSWER 2 again, every 250 ms",
    "> 01 c3 c0 82",
    "> 01 c3 c0 82",
    "> 01 c3 c0 82",
    "> 01 c3 c0 82",
    "quiet",
    "wait 10",
};

// Joins pieces of a script. Because a is taken by value, a shared opening such as
// BlackAgainstGnuGo is copied and stays unchanged for the next script. The pieces share the state
// of the line as well: that opening leaves our bit at 1 and the peer's at 0, so a first move right
// after it has to be written as MOVE 0 0.
std::vector<std::string> Then(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// `lines` n times over.
std::vector<std::string> Times(int n, const std::vector<std::string>& lines) {
    // Used for resends at an even pace. In the script with unanswered NEWGAMEs, eleven rounds of
    // 250 ms lead to 2750 ms and twelve packets in all; the wait of 250 that follows reaches 3000
    // ms, where the offer is refused and not sent once more.
    std::vector<std::string> all;
    for (int i = 0; i < n; ++i) all.insert(all.end(), lines.begin(), lines.end());
    return all;
}

// The halves of a check, as a script writes them.
std::string Lo(int32_t check) { return std::to_string(qxj::CheckLow(check)); }
// A check is split because a packet's value has only ten bits. QUERY 416 is answered with the half
// from Lo and QUERY 417 with this one.
std::string Hi(int32_t check) { return std::to_string(qxj::CheckHigh(check)); }

// Objects at namespace scope in one source file are initialised in the order of their definitions.
// This constant, the two below and BlackAgainstGnuGo must therefore stay above Scripts, which
// reads them while it is being built.
const int32_t EvenGame = qxj::NewGameCheck(1);
// A continued game with White to move, and another position.
const int32_t Continued = [] {
    // The braces clear all cells, so the check depends on nothing but the one stone set below and
    // the colour to move.
    qxj::PositionCells cells{};
    cells[qxj::CellIndex(16, 4)] = qxj::Black;
    return qxj::PositionCheck(cells, qxj::White);
}();
const int32_t Elsewhere = [] {
    // Differs from Continued only in the place of the stone. The script in which White denies the
    // game expects the DENY right after the answer to QUERY 416, so the low halves of the two
    // checks must differ; if they were equal, White would go on to QUERY 417 first.
    qxj::PositionCells cells{};
    cells[qxj::CellIndex(4, 4)] = qxj::Black;
    return qxj::PositionCheck(cells, qxj::White);
}();

// We are White, GNU Go Black: its NEWGAME, our questions (GNU Go answers both 0: it keeps no
// handicap of its own in GMP mode and knows no check), then GNU Go's. A handicap of ours is agreed
// once GNU Go has asked it (its next question acknowledges our answer).
std::vector<std::string> WhiteAgainstGnuGo(int handicap) {
    const std::string h = std::to_string(handicap);
    const std::string agreed = "agreed " + h + " " + (handicap > 1 ? "2" : "1");
    return {
        "< 01 a1 a0 80  NEWGAME",
        "> QUERY 1 1 8  (handicap; the question acknowledges the NEWGAME)",
        "phase Playing",
        "agreed none",
        "< ANSWER 0 1 0  (unknown: ours stands)",
        "> QUERY 0 0 9  (the board size)",
        "< ANSWER 1 0 0  (unknown: trusted)",
        "> QUERY 1 1 416  (the check's low half)",
        "< ANSWER 0 1 0  (unknown: trusted, and the high half is not asked)",
        "> OK 1 0 0",
        handicap > 1 ? "agreed none" : agreed,
        "< QUERY 1 1 7",
        "> ANSWER 0 1 1",
        "< QUERY 0 0 9",
        "> ANSWER 1 0 19",
        "< QUERY 1 1 8",
        "> ANSWER 0 1 " + h,
        handicap > 1 ? "agreed none" : agreed,
        "< QUERY 0 0 11",
        agreed,
        "> ANSWER 1 0 1  (white)",
    };
}

// Black after a bare OK to its NEWGAME: the NEWGAME again every 250 ms, which draws out a question
// of the peer's that noise made into that OK, and after 2 s its own colour question.
const std::vector<std::string> AsksTheColour = [] {
    std::vector<std::string> lines = {"wait 1990"};
    for (int i = 0; i < 7; ++i) lines.push_back("> NEWGAME 1 0 0  (a repeat)");
    for (const char* line : {"quiet", "wait 10", "> QUERY 0 0 11"}) lines.push_back(line);
    return lines;
}();

const Script Scripts[] = {
    {"black against GNU Go white, a move each way",
     Then(BlackAgainstGnuGo, {
                                 "move 13 12",
                                 "> 00 e3 d1 92  MOVE B 146",
                                 "< 00 86 87 ff  OK",
                                 "nothing",
                                 "< 01 92 d4 bd  MOVE W 61",
                                 "> 02 82 80 80  OK",
                                 "got 4 16",
                                 "nothing",
                             })},
    {"white against GNU Go black",
     Then(Then({"begin 2", "phase AwaitingNewGame"}, WhiteAgainstGnuGo(1)),
          {
              "< OK 0 1 1023",
              "< MOVE 1 1 B301",
              "> OK 1 1 0",
              "got 16 4",
              "move 4 4",
              "> MOVE 0 1 W289",
              "quiet",
          })},
    {"white with a handicap against GNU Go black: it takes ours, and we move first once its round is over",
     Then(Then({"terms 2 2 0", "begin 2"}, WhiteAgainstGnuGo(2)),
          {
              "move 4 4  (the move waits)",
              "quiet",
              "< OK 0 1 1023  (its round is over)",
              "> MOVE 0 0 W289",
              "< OK 0 0 1023",
              "< MOVE 1 0 B301",
              "> OK 0 1 0",
              "got 16 4",
          })},
    {"black offers a handicap: white's questions acknowledge the NEWGAME, its OK starts the game, white first",
     {
         "terms 4 2 0",
         "begin 1",
         "> NEWGAME 1 0 0",
         "< QUERY 1 1 8",
         "> ANSWER 0 1 4",
         "< QUERY 0 0 416",
         "> ANSWER 1 0 " + Lo(qxj::NewGameCheck(4)),
         "< QUERY 1 1 417",
         "> ANSWER 0 1 " + Hi(qxj::NewGameCheck(4)),
         "phase Offering",
         "agreed none",
         "< OK 1 0 0",
         "phase Playing",
         "agreed 4 2",
         "< MOVE 0 0 W61",
         "> OK 0 0 0",
         "got 4 16",
         "move 16 4",
         "> MOVE 1 0 B301",
     }},
    {"white learns the handicap from black's answer and waits a quiet second before its first move",
     {
         "begin 2",
         "< NEWGAME 1 0 0",
         "> QUERY 1 1 8",
         "< ANSWER 0 1 3",
         "> QUERY 0 0 8  (asked again: an answer that changes ours must come twice)",
         "< ANSWER 1 0 3",
         "> QUERY 1 1 9",
         "< ANSWER 0 1 19",
         "> QUERY 0 0 416",
         "< ANSWER 1 0 " + Lo(qxj::NewGameCheck(3)),
         "> QUERY 1 1 417",
         "< ANSWER 0 1 " + Hi(qxj::NewGameCheck(3)),
         "> OK 1 0 0",
         "agreed 3 2",
         "move 4 4",
         "quiet",
         "wait 990",
         "quiet",
         "wait 10",
         "> MOVE 0 0 W289",
     }},
    {"white keeps its handicap against a black that offers none; black asks it, and then it holds",
     {
         "terms 4 2 0",
         "begin 2",
         "< NEWGAME 1 0 0",
         "> QUERY 1 1 8",
         "< ANSWER 0 1 1  (none)",
         "> QUERY 0 0 9",
         "< ANSWER 1 0 19",
         "> QUERY 1 1 416",
         "< ANSWER 0 1 " + Lo(qxj::NewGameCheck(1)) + "  (black holds the even new game)",
         "> QUERY 0 0 417",
         "< ANSWER 1 0 " + Hi(qxj::NewGameCheck(1)),
         "> OK 0 1 0",
         "agreed none",
         "move 4 4  (the move waits)",
         "wait 1000",
         "quiet",
         "< QUERY 0 0 8  (black asks ours)",
         "> ANSWER 1 0 4",
         "agreed none",
         "< OK 0 1 0",
         "agreed 4 2",
         "> MOVE 0 0 W289",
     }},
    {"black without a handicap asks white's once white has asked the position check, and takes it",
     {
         "begin 1",
         "> NEWGAME 1 0 0",
         "< QUERY 1 1 8",
         "> ANSWER 0 1 1",
         "< QUERY 0 0 416",
         "> ANSWER 1 0 " + Lo(qxj::NewGameCheck(1)),
         "< QUERY 1 1 417",
         "> ANSWER 0 1 " + Hi(qxj::NewGameCheck(1)),
         "< OK 1 0 0",
         "> QUERY 1 1 8",
         "phase Offering",
         "agreed none",
         "< OK 1 1 0  (an answer garbled into an OK says nothing)",
         "quiet",
         "wait 250",
         "> QUERY 1 1 8  (asked again as it was)",
         "phase Offering",
         "< ANSWER 0 1 4",
         "> OK 1 0 0",
         "phase Playing",
         "agreed 4 2",
         "< MOVE 1 1 W61",
         "> OK 1 1 0",
         "got 4 16",
         "move 16 4",
         "> MOVE 0 1 B301",
     }},
    {"white with a handicap of its own and black with another: white denies the game",
     {
         "terms 4 2 0",
         "begin 2",
         "< NEWGAME 1 0 0",
         "> QUERY 1 1 8",
         "< ANSWER 0 1 2",
         "> QUERY 0 0 8  (asked again)",
         "phase Playing",
         "< ANSWER 1 0 2",
         "> DENY 1 1 0",
         "phase Refused",
         "refusal OtherHandicap",
         "cause the far end chose a handicap of 2 stones, this board 4",
         "agreed none",
     }},
    {"white with a handicap of its own and black with more stones than the board places: asked again, too many",
     {
         "terms 4 2 0",
         "begin 2",
         "< NEWGAME 1 0 0",
         "> QUERY 1 1 8",
         "< ANSWER 0 1 12",
         "> QUERY 0 0 8  (asked again)",
         "< ANSWER 1 0 12",
         "> DENY 1 1 0",
         "phase Refused",
         "refusal TooManyStones",
         "cause the far end wants a handicap of 12 stones; the board places 2 to 9",
         "agreed none",
     }},
    {"black told by white's DENY after its handicap answer: the handicaps differ",
     {
         "terms 3 2 0",
         "begin 1",
         "> NEWGAME 1 0 0",
         "< QUERY 1 1 8",
         "> ANSWER 0 1 3",
         "< DENY 0 0 0",
         "> OK 0 0 0",
         "phase Refused",
         "refusal OtherHandicap",
         "cause the far end chose another handicap",
     }},
    {"white keeps its handicap; black never asks it and moves as in an even game: no game",
     {
         "terms 4 2 0",
         "begin 2",
         "< NEWGAME 1 0 0",
         "> QUERY 1 1 8",
         "< ANSWER 0 1 1",
         "> QUERY 0 0 9",
         "< ANSWER 1 0 19",
         "> QUERY 1 1 416",
         "< ANSWER 0 1 0",
         "> OK 1 0 0",
         "< MOVE 1 1 B301",
         "> DENY 0 1 0",
         "phase Refused",
         "refusal HandicapNotTaken",
         "cause the far end did not take the handicap of 4 stones chosen here",
         "nothing",
         "agreed none",
     }},
    {"white keeps its handicap; black stays silent: no game after the negotiation's silence",
     {
         "terms 4 2 0",
         "begin 2",
         "< NEWGAME 1 0 0",
         "> QUERY 1 1 8",
         "< ANSWER 0 1 1",
         "> QUERY 0 0 9",
         "< ANSWER 1 0 19",
         "> QUERY 1 1 416",
         "< ANSWER 0 1 0",
         "> OK 1 0 0",
         "wait 2900",
         "phase Playing",
         "wait 200",
         "phase Refused",
         "refusal HandicapNotTaken",
     }},
    {"a continued game with white to move: the same position on both ends",
     {
         "terms 1 2 " + std::to_string(Continued),
         "begin 2",
         "< NEWGAME 1 0 0",
         "> QUERY 1 1 8",
         "< ANSWER 0 1 1",
         "> QUERY 0 0 9",
         "< ANSWER 1 0 19",
         "> QUERY 1 1 416",
         "< ANSWER 0 1 " + Lo(Continued),
         "> QUERY 0 0 417",
         "< ANSWER 1 0 " + Hi(Continued),
         "> OK 0 1 0",
         "agreed 1 2",
         "wait 1000",
         "move 4 4",
         "> MOVE 1 1 W289",
     }},
    {"white finds the far end holding another position: it denies the game",
     {
         "terms 1 2 " + std::to_string(Continued),
         "begin 2",
         "< NEWGAME 1 0 0",
         "> QUERY 1 1 8",
         "< ANSWER 0 1 1",
         "> QUERY 0 0 9",
         "< ANSWER 1 0 19",
         "> QUERY 1 1 416",
         "< ANSWER 0 1 " + Lo(Elsewhere),
         "> QUERY 0 0 8  (noise may have made the answer: the terms are asked again)",
         "phase Playing",
         "< ANSWER 1 0 1",
         "> QUERY 1 1 9",
         "< ANSWER 0 1 19",
         "> QUERY 0 0 416",
         "< ANSWER 1 0 " + Lo(Elsewhere) + "  (the same again: the far end's word)",
         "> DENY 1 1 0",
         "phase Refused",
         "refusal OtherPosition",
         "cause the far end holds another position",
         "agreed none",
         "< OK 1 1 0",
         "move 4 4 no",
         "wait 3000",
         "quiet",
     }},
    {"black told by white's DENY that the positions differ: the game is refused for it",
     {
         "terms 1 2 " + std::to_string(Continued),
         "begin 1",
         "> NEWGAME 1 0 0",
         "< QUERY 1 1 8",
         "> ANSWER 0 1 1",
         "< QUERY 0 0 416",
         "> ANSWER 1 0 " + Lo(Continued),
         "< DENY 1 1 0",
         "> OK 1 1 0",
         "phase Refused",
         "refusal OtherPosition",
         "cause the far end holds another position",
     }},
    {"an even new game against a far end that holds a continued one differs",
     {
         "begin 2",
         "< NEWGAME 1 0 0",
         "> QUERY 1 1 8",
         "< ANSWER 0 1 1",
         "> QUERY 0 0 9",
         "< ANSWER 1 0 19",
         "> QUERY 1 1 416",
         "< ANSWER 0 1 " + Lo(EvenGame) + "  (the low halves agree)",
         "> QUERY 0 0 417",
         "< ANSWER 1 0 " + std::to_string(qxj::CheckHigh(EvenGame) % 1023 + 1),
         "> QUERY 1 1 8  (asked again)",
         "< ANSWER 0 1 1",
         "> QUERY 0 0 9",
         "< ANSWER 1 0 19",
         "> QUERY 1 1 416",
         "< ANSWER 0 1 " + Lo(EvenGame),
         "> QUERY 0 0 417",
         "< ANSWER 1 0 " + std::to_string(qxj::CheckHigh(EvenGame) % 1023 + 1),
         "> DENY 1 1 0",
         "refusal OtherPosition",
     }},
    {"we ask the peer to take back its move and ours on our turn; it takes them",
     Then(BlackAgainstGnuGo, {
                                 "undo 1 no  (nothing played yet)",
                                 "move 13 12",
                                 "> MOVE 0 0 B146",
                                 "undo 1 no  (not our turn)",
                                 "< OK 0 0 1023",
                                 "< MOVE 1 0 W61",
                                 "> OK 0 1 0",
                                 "undo 2 no  (its move is not taken yet)",
                                 "got 4 16",
                                 "undo 3 no",
                                 "undo 2",
                                 "> UNDO 1 1 2",
                                 "undoanswer Pending",
                                 "undo 2 no",
                                 "move 4 4 no  (while the request waits)",
                                 "< OK 1 1 1023",
                                 "undoanswer Taken",
                                 "move 4 4  (our turn again)",
                                 "> MOVE 0 1 B289",
                                 "undoanswer Taken",
                             })},
    {"our request for one move: taken, and the peer moves again",
     Then(BlackAgainstGnuGo, {
                                 "move 13 12",
                                 "> MOVE 0 0 B146",
                                 "< MOVE 1 0 W61  (the OK lost)",
                                 "> OK 0 1 0",
                                 "got 4 16",
                                 "undo 1",
                                 "> UNDO 1 1 1",
                                 "< MOVE 0 1 W62  (its next move acknowledges the UNDO)",
                                 "> OK 1 0 0",
                                 "undoanswer Taken",
                                 "got 5 16",
                                 "move 4 4",
                                 "> MOVE 0 0 B289",
                             })},
    {"our request refused: nothing is taken back and it stays our turn",
     Then(BlackAgainstGnuGo, {
                                 "move 13 12",
                                 "> MOVE 0 0 B146",
                                 "< MOVE 1 0 W61",
                                 "> OK 0 1 0",
                                 "got 4 16",
                                 "undo 1",
                                 "> UNDO 1 1 1",
                                 "< DENY 0 1 0",
                                 "> OK 1 0 0",
                                 "undoanswer Refused",
                                 "move 4 4",
                                 "> MOVE 0 0 B289",
                             })},
    {"the peer's request waits for the host, repeats unanswered; taken, it is our turn again",
     Then(Then({"answersundos"}, BlackAgainstGnuGo), {
                                 "move 13 12",
                                 "> MOVE 0 0 B146",
                                 "< UNDO 1 0 1",
                                 "quiet",
                                 "peerundo 1",
                                 "< UNDO 1 0 1  (a repeat: no OK before the host's word)",
                                 "quiet",
                                 "answerundo yes",
                                 "> OK 0 1 0",
                                 "peerundo 0",
                                 "move 16 4",
                                 "> MOVE 1 1 B301",
                             })},
    {"the peer's request refused by the host: a DENY, and the peer is still to move",
     Then(Then({"answersundos"}, BlackAgainstGnuGo), {
                                 "move 13 12",
                                 "> MOVE 0 0 B146",
                                 "< UNDO 1 0 2  (more than was played: refused at once)",
                                 "> DENY 1 1 0",
                                 "refusedundo 2  (told once)",
                                 "refusedundo 0",
                                 "< OK 1 1 0",
                                 "< UNDO 0 1 1",
                                 "peerundo 1",
                                 "answerundo no",
                                 "> DENY 0 0 0",
                                 "< MOVE 1 0 W61  (acknowledges the DENY)",
                                 "> OK 0 1 0",
                                 "got 4 16",
                             })},
    {"crossing NEWGAMEs: a peer without a colour takes our game",
     {
         "begin 1",
         "> 01 a1 a0 80  NEWGAME",
         "< 01 a1 a0 80  NEWGAME",
         "> 03 83 80 80  OK",
         "< 02 b9 b0 87  QUERY rules, taking our NEWGAME",
         "> ANSWER 0 0 1",
         "< QUERY 1 0 11",
         "> ANSWER 1 1 2",
         "phase Offering",
         "< OK 1 1 1023",
         "phase Playing",
     }},
    {"two passes end the game; GNU Go's extra pass is not delivered",
     Then(BlackAgainstGnuGo, {
                                 "move 0 0",
                                 "> MOVE 0 0 B0",
                                 "< OK 0 0 1023",
                                 "< MOVE 1 0 W0",
                                 "> OK 0 1 0",
                                 "got 0 0",
                                 "< MOVE 0 0 W0",
                                 "> OK 0 0 0",
                                 "nothing",
                             })},
    {"a repeated move is OKed again and delivered once",
     Then(BlackAgainstGnuGo, {
                                 "move 13 12",
                                 "> MOVE 0 0 B146",
                                 "< MOVE 1 0 W61  (OK lost, the move acknowledges ours)",
                                 "> OK 0 1 0",
                                 "< MOVE 1 0 W61",
                                 "> OK 0 1 0",
                                 "got 4 16",
                                 "nothing",
                             })},
    {"a move out of turn is refused and ends the game, as a refused move of ours does",
     Then(BlackAgainstGnuGo, {
                                 "< MOVE 1 1 W61  (before our first move)",
                                 "> DENY 0 1 0",
                                 "< OK 1 0 0  (GNU Go OKs a DENY)",
                                 "nothing",
                                 "wait 3000",
                                 "quiet",
                                 "there  (the far end is there: it is the game that cannot go on)",
                             })},
    {"moves the board must never see are acknowledged but not delivered",
     Then(BlackAgainstGnuGo, {
                                 "move 13 12",
                                 "> MOVE 0 0 B146",
                                 "< MOVE 1 0 B61  (our colour)",
                                 "> OK 0 1 0",
                                 "< MOVE 0 0 W362",
                                 "> OK 0 0 0",
                                 "< MOVE 1 0 W511",
                                 "> OK 0 1 0",
                                 "nothing",
                                 "< MOVE 0 0 W361",
                                 "> OK 0 0 0",
                                 "got 19 1",
                             })},
    {"unknown requests are refused, unknown queries answered 0, a NEWGAME in mid-game ignored",
     Then(BlackAgainstGnuGo, {
                                 "< UNDO 1 1 1",
                                 "> DENY 0 1 0",
                                 "< OK 1 0 0",
                                 "< EXT 0 0 0",
                                 "> DENY 1 0 0",
                                 "< OK 0 1 0",
                                 "< QUERY 1 1 512",
                                 "> ANSWER 0 1 0",
                                 "< OK 1 0 0",
                                 "< NEWGAME 0 0 0  (in mid-game: noise, or another program)",
                                 "quiet",
                                 "phase Playing",
                                 "move 13 12",
                                 "> MOVE 1 1 B146  (our bits as they were)",
                             })},
    {"black: NEWGAME resent every 250 ms, refused after 3 s of silence",
     Then(Then({"begin 1", "> 01 a1 a0 80"}, Times(11, {"wait 240", "quiet", "wait 10", "> 01 a1 a0 80"})),
          {
              "phase Offering",
              "wait 250",
              "phase Refused",
              "refusal Silence",
              "cause nothing answered on /dev/ttyS0 within 3 s",
              "wait 5000",
              "quiet",
          })},
    {"black: a peer that repeats its question has not had our answer: it goes again at once",
     {
         "begin 1",
         "> NEWGAME 1 0 0",
         "< QUERY 1 1 11",
         "> ANSWER 0 1 2",
         "wait 50",
         "< QUERY 1 1 11  (too soon after ours to tell)",
         "quiet",
         "wait 50",
         "< QUERY 1 1 11",
         "> ANSWER 0 1 2",
         "< OK 1 0 0",
         "phase Playing",
     }},
    {"black: a plain OK, then we ask the colour ourselves",
     Then(Then({
              "begin 1",
              "> NEWGAME 1 0 0",
              "< OK 0 1 0",
          },
               AsksTheColour),
          {
              "< ANSWER 1 0 1",
              "> OK 0 1 0",
              "phase Playing",
          })},
    {"black: the peer says it is black too",
     Then(Then({
              "begin 1",
              "> NEWGAME 1 0 0",
              "< OK 0 1 0",
          },
               AsksTheColour),
          {
              "< ANSWER 1 0 2",
              "> OK 0 1 0",
              "phase Refused",
              "refusal SameColour",
              "cause the far end also plays Black",
          })},
    {"black: the peer tells no colour",
     Then(Then({
              "begin 1",
              "> NEWGAME 1 0 0",
              "< OK 0 1 0",
          },
               AsksTheColour),
          {
              "< ANSWER 1 0 0",
              "> OK 0 1 0",
              "> QUERY 1 1 11  (an answer of no colour says nothing yet: asked again)",
              "phase Offering",
              "< ANSWER 0 1 0",
              "> OK 1 0 0",
              "> QUERY 0 0 11",
              "< ANSWER 1 0 0  (the third time: the far end's word)",
              "> OK 0 1 0",
              "phase Refused",
              "refusal NoColour",
              "cause the far end did not tell its colour",
          })},
    {"black: the far end's ANSWER garbled into an OK that fits is not its OK; the real answer is taken",
     Then(Then({
              "begin 1",
              "> NEWGAME 1 0 0",
              "< OK 0 1 0",
          },
               AsksTheColour),
          {
              "< OK 1 0 0  (ANSWER 1 0 1 with its value garbled: it carries a bit we never took)",
              "phase Offering",
              "wait 250",
              "> QUERY 0 0 11  (still outstanding)",
              "< ANSWER 1 0 1  (its repeat is no repeat to us)",
              "> OK 0 1 0",
              "phase Playing",
          })},
    {"black: an OK to our colour question is no answer: it goes again as it was, and after three OKs anew",
     Then(Then({
              "begin 1",
              "> NEWGAME 1 0 0",
              "< OK 0 1 0",
          },
               AsksTheColour),
          {
              "< OK 0 0 0  (an OK that fits our question: garbled, or stale)",
              "phase Offering",
              "wait 250",
              "> QUERY 0 0 11",
              "< OK 0 0 0",
              "wait 250",
              "> QUERY 0 0 11",
              "< OK 0 0 0  (the third: counts as no colour, which is asked again)",
              "> QUERY 1 0 11",
              "< ANSWER 1 1 1",
              "> OK 1 1 0",
              "phase Playing",
          })},
    {"black: our colour question crossed by the far end's question (its first one garbled into an OK) is taken back",
     Then(Then({
              "begin 1",
              "> NEWGAME 1 0 0",
              "< OK 0 1 0  (QUERY 1 1 8 garbled into an OK with other bits)",
          },
               AsksTheColour),
          {
              "< QUERY 1 1 8  (its repeat acknowledges the NEWGAME, not our question)",
              "> ANSWER 0 1 1  (our bits as before the question)",
              "< QUERY 0 0 416",
              "> ANSWER 1 0 " + Lo(EvenGame),
              "< QUERY 1 1 417",
              "> ANSWER 0 1 " + Hi(EvenGame),
              "< OK 1 0 0",
              "> QUERY 1 1 8  (offering none, we ask white's handicap once its round is over)",
              "< ANSWER 0 1 1",
              "> OK 1 0 0",
              "phase Playing",
              "wait 300",
              "quiet  (the question taken back is not sent again; white's answer ended its round)",
          })},
    {"black: its handicap question crossed by white's next question (white's round only seemed closed) goes after the round",
     {
         "begin 1",
         "> NEWGAME 1 0 0",
         "< QUERY 1 1 8",
         "> ANSWER 0 1 1",
         "< QUERY 0 0 416",
         "> ANSWER 1 0 " + Lo(qxj::NewGameCheck(1)),
         "< OK 0 1 0  (QUERY 1 1 417 garbled into an OK that fits)",
         "> QUERY 0 0 8  (offering none, we ask white's handicap)",
         "< QUERY 1 1 417  (its repeat acknowledges our answer, not our question)",
         "> ANSWER 0 1 " + Hi(qxj::NewGameCheck(1)) + "  (our bits as before the question)",
         "phase Offering",
         "< OK 1 0 0",
         "> QUERY 1 1 8  (now that its round is over)",
         "< ANSWER 0 1 1",
         "> OK 1 0 0",
         "phase Playing",
         "agreed 1 1",
     }},
    {"white: an OK to our question is no answer, and a garbled check is asked again before any DENY",
     {
         "begin 2",
         "< NEWGAME 1 0 0",
         "> QUERY 1 1 8",
         "< OK 1 1 0  (its ANSWER garbled into an OK that fits)",
         "wait 250",
         "> QUERY 1 1 8",
         "< ANSWER 0 1 1",
         "> QUERY 0 0 9",
         "< ANSWER 1 0 19",
         "> QUERY 1 1 416",
         "< ANSWER 0 1 " + std::to_string(qxj::CheckLow(EvenGame) % 1023 + 1) + "  (garbled)",
         "> QUERY 0 0 8",
         "< ANSWER 1 0 1",
         "> QUERY 1 1 9",
         "< ANSWER 0 1 19",
         "> QUERY 0 0 416",
         "< ANSWER 1 0 " + Lo(EvenGame),
         "> QUERY 1 1 417",
         "< ANSWER 0 1 " + Hi(EvenGame),
         "> OK 1 0 0",
         "agreed 1 1",
         "phase Playing",
     }},
    {"white: a handicap answer of GNU Go's 0 garbled into 4 is asked again, and the 0 stands",
     {
         "begin 2",
         "< NEWGAME 1 0 0",
         "> QUERY 1 1 8",
         "< ANSWER 0 1 4",
         "> QUERY 0 0 8",
         "< ANSWER 1 0 0",
         "> QUERY 1 1 9",
         "< ANSWER 0 1 0",
         "> QUERY 0 0 416",
         "< ANSWER 1 0 0",
         "> OK 0 1 0",
         "agreed 1 1",
     }},
    {"white: black's first move crosses our question (an earlier one garbled into an OK that closed its part)",
     {
         "begin 2",
         "< NEWGAME 1 0 0",
         "> QUERY 1 1 8",
         "< ANSWER 0 1 1",
         "> QUERY 0 0 9  (garbled on the way into an OK 1 0: black takes our round for closed)",
         "< MOVE 1 1 B301  (it acknowledges our first question, not the second)",
         "> OK 1 1 0",
         "got 16 4",
         "move 4 4  (waits for the questions)",
         "quiet",
         "wait 10",
         "> QUERY 0 1 9  (on our turn, when nothing crosses it)",
         "< ANSWER 0 0 19",
         "> QUERY 1 0 416",
         "< ANSWER 1 1 " + Lo(EvenGame),
         "> QUERY 0 1 417",
         "< ANSWER 0 0 " + Hi(EvenGame),
         "> OK 0 0 0",
         "agreed 1 1",
         "> MOVE 1 0 W289",
     }},
    {"in the game, an ANSWER to no question of ours is noise: its bits are not taken, and the move after it counts",
     Then(BlackAgainstGnuGo, {
                                 "move 13 12",
                                 "> MOVE 0 0 B146",
                                 "< OK 0 0 1023",
                                 "< ANSWER 1 0 17  (bytes lost from two repeats joined into one whose sum fits)",
                                 "quiet",
                                 "nothing",
                                 "< MOVE 1 0 W61",
                                 "> OK 0 1 0",
                                 "got 4 16",
                             })},
    {"black, idle, hears a question repeated from before our answer: the answer goes again",
     {
         "terms 2 2 0",
         "begin 1",
         "> NEWGAME 1 0 0",
         "< QUERY 1 1 8",
         "> ANSWER 0 1 2  (lost)",
         "< OK 1 0 0  (garbled into an OK that fits)",
         "phase Playing",
         "< QUERY 1 1 8",
         "> ANSWER 0 1 2",
     }},
    {"black: a question that comes after an OK that seemed to close the peer's round still comes before our move",
     {
         "begin 1",
         "> NEWGAME 1 0 0",
         "< QUERY 1 1 7",
         "> ANSWER 0 1 1",
         "< OK 1 0 0  (its next question, garbled into an OK that fits)",
         "phase Playing",
         "move 16 4",
         "wait 250",
         "> ANSWER 0 1 1  (a repeat, which draws the question out)",
         "< QUERY 0 0 9",
         "> ANSWER 1 0 19",
         "< OK 0 1 0",
         "wait 1490",
         "skip",
         "wait 10",
         "> MOVE 0 0 B301  (only now)",
     }},
    {"in a game: the peer's MOVE garbled into an OK that fits acknowledges nothing; the move comes again",
     Then(BlackAgainstGnuGo, {
                                 "move 13 12",
                                 "> MOVE 0 0 B146",
                                 "< OK 1 0 0  (MOVE 1 0 W61 garbled)",
                                 "wait 250",
                                 "> MOVE 0 0 B146",
                                 "< MOVE 1 0 W61",
                                 "> OK 0 1 0",
                                 "got 4 16",
                             })},
    {"black: the peer goes quiet after taking the offer",
     Then(Then({
              "begin 1",
              "> NEWGAME 1 0 0",
              "< OK 0 1 0",
          },
               AsksTheColour),
          {
              "wait 900",
              "phase Offering",
              "wait 100",
              "phase Refused",
              "refusal Silence",
              "cause the far end went quiet for 3 s before agreeing to a game",
              "skip",
          })},
    {"black: the peer talks on but agrees to nothing within 10 s",
     Then(Then(Then({"begin 1", "> NEWGAME 1 0 0", "< OK 0 1 0"}, AsksTheColour),
               Then({"cause", "wait 900", "< OK 0 1 0  (stale: not an answer to our question)", "skip"},
                    Times(3, {"wait 2000", "< OK 0 1 0", "skip"}))),
          {
              "wait 1000",
              "phase Offering",
              "wait 100",
              "phase Refused",
              "refusal Silence",
              "cause the far end agreed to no game within 10 s",
              "skip",
          })},
    {"black: two Blacks cross their NEWGAMEs",
     {
         "begin 1",
         "> NEWGAME 1 0 0",
         "< NEWGAME 1 0 0",
         "> OK 1 1 0",
         "phase Offering",
         "< OK 1 1 0  (the other Black OKs ours)",
         "phase Refused",
         "refusal SameColour",
         "cause the far end also plays Black",
         "wait 3000",
         "quiet",
     }},
    {"black: the peer refuses the game",
     {
         "begin 1",
         "> NEWGAME 1 0 0",
         "< DENY 1 1 0",
         "> OK 1 1 0",
         "phase Refused",
         "refusal Denied",
         "cause the far end refused the game",
     }},
    {"black: an offer that met silence goes on with the NEWGAME it waited on, its bits as they were",
     Then(Then({
              "begin 1",
              "> NEWGAME 1 0 0",
              "wait 3000",
              "skip",
              "phase Refused",
              "refusal Silence",
              "< OK 0 1 0  (while the offer is paused: not heard)",
              "wait 1000",
              "quiet",
              "again yes",
              "> NEWGAME 1 0 0",
              "phase Offering",
              "< OK 0 1 0",
          },
               AsksTheColour),
          {
              "< ANSWER 1 0 1",
              "> OK 0 1 0",
              "phase Playing",
          })},
    {"black: noise ate the answer to our question: the offer goes on with the question, not a new NEWGAME",
     Then(Then({
              "begin 1",
              "> NEWGAME 1 0 0",
              "< OK 0 1 0  (the peer takes the game)",
          },
               AsksTheColour),
          {
              "wait 2500",
              "skip",
              "phase Refused",
              "refusal Silence",
              "again yes",
              "> QUERY 0 0 11  (a repeat to the peer, which answers again)",
              "< ANSWER 1 0 1",
              "> OK 0 1 0",
              "phase Playing",
              "again no",
          })},
    {"black: only silence is offered again, not the far end's word",
     {
         "begin 1",
         "> NEWGAME 1 0 0",
         "< DENY 1 1 0",
         "> OK 1 1 0",
         "phase Refused",
         "again no",
         "wait 1000",
         "quiet",
         "phase Refused",
         "refusal Denied",
     }},
    {"white: nudges every second until the NEWGAME comes",
     {
         "begin 2",
         "wait 990",
         "quiet",
         "wait 20",
         "> 00 80 80 80  OK",
         "wait 1000",
         "> 00 80 80 80  OK",
         "< NEWGAME 1 0 0",
         "> QUERY 1 1 8",
         "phase Playing",
         "wait 100",
         "< NEWGAME 1 0 0  (our question was lost)",
         "> QUERY 1 1 8",
         "< ANSWER 0 1 1",
         "> QUERY 0 0 9",
         "< ANSWER 1 0 19",
         "> QUERY 1 1 416",
         "< ANSWER 0 1 " + Lo(EvenGame),
         "> QUERY 0 0 417",
         "< ANSWER 1 0 " + Hi(EvenGame),
         "> OK 0 1 0",
         "wait 490",
         "quiet",
         "wait 10",
         "> QUERY 0 0 417  (Black to move and silent: our last command)",
     }},
    {"white: packets left over from an earlier game neither start a game nor move our bits",
     {
         "begin 2",
         "< MOVE 0 0 B61",
         "< QUERY 1 0 11",
         "< OK 1 1 0",
         "quiet",
         "phase AwaitingNewGame",
         "< NEWGAME 1 0 0",
         "> QUERY 1 1 8",
         "< ANSWER 0 1 0",
         "> QUERY 0 0 9",
         "< ANSWER 1 0 0",
         "> QUERY 1 1 416",
         "< ANSWER 0 1 0",
         "> OK 1 0 0",
         "< MOVE 1 1 B61",
         "> OK 1 1 0",
         "got 4 16",
     }},
    {"white: a NEWGAME that came before the colour is answered by begin",
     {
         "< NEWGAME 1 0 0",
         "quiet",
         "phase NoGame",
         "begin 2",
         "> QUERY 1 1 8",
         "phase Playing",
     }},
    {"an unacknowledged move goes again every 250 ms for 2 s, then backs off to every 2 s",
     Then(Then(Then(BlackAgainstGnuGo, {"move 13 12", "> MOVE 0 0 B146"}),
               Times(8, {"wait 240", "quiet", "wait 10", "> MOVE 0 0 B146"})),
          {
                                 "wait 490",
                                 "quiet",
                                 "wait 10",
                                 "> MOVE 0 0 B146",
                                 "wait 990",
                                 "quiet",
                                 "wait 10",
                                 "> MOVE 0 0 B146",
                                 "wait 1990",
                                 "quiet",
                                 "wait 10",
                                 "> MOVE 0 0 B146",
                                 "wait 2000",
                                 "> MOVE 0 0 B146",
                                 "< MOVE 1 0 W61",
                                 "> OK 0 1 0",
                                 "got 4 16",
                                 "wait 3000",
                                 "quiet",
                             })},
    {"silence on the peer's turn: our last command every 0.5 s for 2 s, then backing off to 8 s",
     Then(Then(Then(BlackAgainstGnuGo, {"move 13 12", "> MOVE 0 0 B146", "< OK 0 0 0"}),
               Times(4, {"wait 490", "quiet", "wait 10", "> MOVE 0 0 B146"})),
          {
                                 "wait 990",
                                 "quiet",
                                 "wait 10",
                                 "> MOVE 0 0 B146",
                                 "wait 1990",
                                 "quiet",
                                 "wait 10",
                                 "> MOVE 0 0 B146",
                                 "wait 4000",
                                 "> MOVE 0 0 B146",
                                 "wait 7990",
                                 "quiet",
                                 "wait 10",
                                 "> MOVE 0 0 B146",
                                 "wait 8000",
                                 "> MOVE 0 0 B146",
                                 "< MOVE 1 0 W61  (the peer's lost move, repeated)",
                                 "> OK 0 1 0",
                                 "got 4 16",
                                 "wait 30000",
                                 "quiet  (our turn: nothing to chase)",
                             })},
    {"the repeat on silence is our last command even after an OK, and hearing anything restarts it",
     Then(BlackAgainstGnuGo, {
                                 "move 13 12",
                                 "> MOVE 0 0 B146",
                                 "< OK 0 0 0",
                                 "wait 500",
                                 "> MOVE 0 0 B146",
                                 "< MOVE 0 0 B146  (an echo of ours: not a move for us, but a sign of life)",
                                 "> OK 0 0 0",
                                 "wait 490",
                                 "quiet",
                                 "wait 10",
                                 "> MOVE 0 0 B146",
                             })},
    {"silence while the peer is to move: gone after the limit; anything heard restarts the count",
     Then(BlackAgainstGnuGo, {
                                 "move 13 12",
                                 "> MOVE 0 0 B146",
                                 "< OK 0 0 0",
                                 "wait 170000",
                                 "talk bye  (talk is a sign of life)",
                                 "wait 179000",
                                 "there",
                                 "words",
                                 "wait 1000",
                                 "gone the far end fell silent",
                                 "words bye  (a line cut short by its going counts)",
                                 "< MOVE 1 0 W61  (it comes back: gone stays gone)",
                                 "gone the far end fell silent",
                                 "skip",
                             })},
    {"silence while our move waits for its OK: gone after the limit",
     Then(BlackAgainstGnuGo, {
                                 "move 13 12",
                                 "> MOVE 0 0 B146",
                                 "wait 179990",
                                 "there",
                                 "wait 10",
                                 "gone the far end fell silent",
                                 "skip",
                             })},
    {"silence on our turn, before the game and after its end is no fault",
     Then(BlackAgainstGnuGo, {
                                 "wait 200000  (our turn)",
                                 "move 0 0",
                                 "> MOVE 0 0 B0",
                                 "< MOVE 1 0 W0",
                                 "> OK 0 1 0",
                                 "got 0 0",
                                 "wait 200000  (the game is over)",
                                 "there",
                                 "quiet",
                             })},
    {"white waiting for its NEWGAME is not in a game yet",
     {"begin 2", "wait 200000", "there", "skip"}},
    {"talk: lines of printable characters, cut at 200, never mixed into packets",
     Then(BlackAgainstGnuGo, {
                                 "words",
                                 "talk hello",
                                 "words  (a line counts once it ends)",
                                 "talk |",
                                 "words hello",
                                 "talk still^ thinking|",
                                 "words still thinking",
                                 "talk half a line",
                                 "< 02 88 87 ff  OK",
                                 "talk |  (what came before a packet and did not end is noise)",
                                 "words still thinking",
                                 "move 13 12",
                                 "> MOVE 0 0 B146",
                                 "raw 01 92 67 6f 0a d4 bd  (MOVE W61 broken by a line of talk)",
                                 "nothing",
                                 "words go",
                                 "talk " + std::string(250, 'a') + "|",
                                 "words " + std::string(200, 'a'),
                                 "talk A|B|",
                                 "words B",
                             })},
    {"white: a far end on another board size gets a DENY for its answer, and no game",
     {
         "begin 2",
         "< NEWGAME 1 0 0",
         "> QUERY 1 1 8",
         "< ANSWER 0 1 1",
         "> QUERY 0 0 9",
         "< ANSWER 1 0 9  (a 9 x 9 board)",
         "> QUERY 1 1 9  (once more: noise may have made the answer)",
         "phase Playing",
         "< ANSWER 0 1 9",
         "> DENY 0 0 0",
         "phase Refused",
         "refusal OtherSize",
         "cause the far end plays on a 9 x 9 board, not 19 x 19",
         "agreed none",
         "< OK 0 0 0",
         "< MOVE 1 0 B41  (its E5, our C3)",
         "> OK 0 1 0",
         "nothing",
         "move 4 4 no",
         "wait 3000",
         "quiet",
     }},
    {"white: a far end that wants more handicap stones than the board places gets no game",
     {
         "begin 2",
         "< NEWGAME 1 0 0",
         "> QUERY 1 1 8",
         "< ANSWER 0 1 12",
         "> QUERY 0 0 8",
         "< ANSWER 1 0 12",
         "> DENY 1 1 0",
         "phase Refused",
         "refusal TooManyStones",
         "cause the far end wants a handicap of 12 stones; the board places 2 to 9",
         "agreed none",
         "move 4 4 no",
     }},
    {"white: an answer it cannot play by, asked again, is taken when the second one differs",
     {
         "begin 2",
         "< NEWGAME 1 0 0",
         "> QUERY 1 1 8",
         "< ANSWER 0 1 1",
         "> QUERY 0 0 9",
         "< ANSWER 1 0 13  (garbled on the way)",
         "> QUERY 1 1 9",
         "< ANSWER 0 1 19",
         "> QUERY 0 0 416",
         "< ANSWER 1 0 0",
         "> OK 0 1 0",
         "agreed 1 1",
     }},
    {"black: a hang-up during the offer refuses it at once, as a hang-up",
     {
         "begin 1",
         "> NEWGAME 1 0 0",
         "< QUERY 1 1 7",
         "> ANSWER 0 1 1",
         "wait 100",
         "hangup",
         "phase Refused",
         "refusal HungUp",
         "cause the line hung up before a game was agreed",
         "again no",
         "there  (no game was under way)",
         "wait 5000",
         "quiet",
     }},
    {"white waiting for its NEWGAME on a line that hung up: the far end is gone",
     {"begin 2", "wait 1000", "> OK 0 0 0", "there", "hangup", "gone the line hung up", "skip"}},
    {"a peer that OKs every idle repeat still gets them backing off to 8 s",
     Then(Then(Then(BlackAgainstGnuGo, {"move 13 12", "> MOVE 0 0 B146", "< OK 0 0 0"}),
               Times(4, {"wait 490", "quiet", "wait 10", "> MOVE 0 0 B146", "< OK 0 0 1023"})),
          Then(Then({"wait 990", "quiet", "wait 10", "> MOVE 0 0 B146", "< OK 0 0 1023",
                     "wait 1990", "quiet", "wait 10", "> MOVE 0 0 B146", "< OK 0 0 1023",
                     "wait 3990", "quiet", "wait 10", "> MOVE 0 0 B146", "< OK 0 0 1023"},
                    Times(3, {"wait 7990", "quiet", "wait 10", "> MOVE 0 0 B146", "< OK 0 0 1023"})),
               {"< MOVE 1 0 W61  (its move: something new)", "> OK 0 1 0", "got 4 16", "move 4 4",
                "> MOVE 1 1 B289", "< OK 1 1 1023", "wait 490", "quiet", "wait 10",
                "> MOVE 1 1 B289  (the quick pace again, for the new move)"}))},
    {"black on a line that carried a game: a bare OK to NEWGAME is no consent; the far end is still in it",
     Then(Then({
              "used",
              "begin 1",
              "> NEWGAME 1 0 0",
              "< OK 0 1 1023  (a far end still in the old game took it for a repeat of our last command)",
              "wait 1990",
          },
               Times(7, {"> NEWGAME 1 0 0  (a repeat, which may draw out a question)"})),
          {
              "quiet",
              "phase Offering  (it may still ask its questions)",
              "wait 20",
              "phase Refused",
              "refusal StillInGame",
              "cause the far end still holds the last game: it took the new one for a repeat",
              "again no",
              "wait 3000",
              "quiet",
          })},
    {"black on a line that carried a game: the far end's OK carries the old game's bit, which we never took",
     Then(Then({
              "used",
              "begin 1",
              "> NEWGAME 1 0 0",
              "< OK 1 1 1023  (its last command in the old game had bit 1)",
              "wait 1990",
          },
               Times(7, {"> NEWGAME 1 0 0"})),
          {
              "quiet",
              "wait 20",
              "phase Refused",
              "refusal StillInGame",
          })},
    {"black on a line that carried a game: a far end that takes the game with its questions plays it",
     {
         "used",
         "begin 1",
         "> NEWGAME 1 0 0",
         "< OK 0 1 0",
         "wait 100",
         "< QUERY 1 1 11  (after an OK of its own, within the half second)",
         "> ANSWER 0 1 2",
         "< OK 1 0 0",
         "phase Playing",
     }},
    {"a second move waits for the first one's OK",
     Then(BlackAgainstGnuGo, {
                                 "move 13 12",
                                 "move 0 0",
                                 "> MOVE 0 0 B146",
                                 "quiet",
                                 "< OK 0 0 0",
                                 "> MOVE 1 0 B0",
                             })},
};

// Gives GoogleTest the script's name to print as the parameter; its default would be a dump of the
// object's bytes.
void PrintTo(const Script& s, std::ostream* os) { *os << s.name; }

// Holds nothing itself. RunScript makes a new Session and clock for each script, so the scripts do
// not depend on one another or on their order.
class SessionTest : public ::testing::TestWithParam<Script> {};

// RunScript is the whole body, so its early return on a failed ASSERT ends the test as well.
TEST_P(SessionTest, FollowsTheScript) { RunScript(GetParam().lines); }

// ValuesIn makes one test per entry, so a new script needs no change outside the array. The tests
// are registered as Gmp/SessionTest, which leaves the bare suite name free for the plain tests
// below.
INSTANTIATE_TEST_SUITE_P(Gmp, SessionTest, ::testing::ValuesIn(Scripts),
                         [](const ::testing::TestParamInfo<Script>& info) {
                             std::string name;
                             // A range-for cannot walk a char pointer, hence the std::string.
                             // GoogleTest accepts only letters, digits and underscores in a name,
                             // so spaces, commas and colons each become an underscore.
                             for (char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             // The index keeps the names unique even if two scripts agree in their
                             // first 40 characters. Entry 0 becomes
                             // 0_black_against_GNU_Go_white__a_move_each_.
                             return std::to_string(info.index) + "_" + name.substr(0, 40);
                         });

// Pairs terms with the exact text of TermsFault, where an empty text means that a game can start.
// A check of 0 marks a new game, in which the handicap decides who begins: none gives Black, two
// stones or more give White. With a check the game is a continued one and that rule is off, so {3,
// 1, Continued} is accepted although Black moves first with a handicap.
TEST(SessionTest, TermsThatCannotStartAGame) {
    using qxj::gmp::Terms;
    // The last three rows are about the check alone. It travels as two values of ten bits, so 1 <<
    // 20 is the first number too large for the line; 5 shows that a small positive number is not
    // accepted just because it would fit.
    const struct {
        Terms terms;
        // The text quotes the offending value, which also tells the failing row, since the loop
        // adds no trace of its own.
        const char* fault;
    } cases[] = {
        {{}, ""},
        {{4, 2, 0}, ""},
        {{1, 2, Continued}, ""},
        {{3, 1, Continued}, ""},
        {{0, 1, 0}, "no handicap 0: 1 is none, 2 to 9 stones"},
        {{10, 2, 0}, "no handicap 10: 1 is none, 2 to 9 stones"},
        {{1, 3, 0}, "no colour 3 to move first: 1 is Black, 2 White"},
        {{1, 2, 0}, "a new game without a handicap starts with Black"},
        {{2, 1, 0}, "a new game with a handicap starts with White"},
        {{1, 1, 1 << 20}, "no position check 1048576"},
        {{1, 1, 5}, "no position check 5"},
        {{1, 1, -1}, "no position check -1"},
    };
    // EXPECT lets the remaining rows run after a failure, so one wrong text does not hide another.
    for (const auto& c : cases) EXPECT_EQ(qxj::gmp::TermsFault(c.terms), c.fault);
}

// White's answers to its questions for the board size and the handicap: 0 ("unknown") leaves its
// own, a handicap of 1 to 9 stones replaces it, anything else refuses the game with a DENY.
TEST(SessionTest, WhiteTakesOnlyTheGamesTheBoardCanPlay) {
    const struct {
        int handicap, size;
        const char* agreed;  // "H F", or the refusal
    } cases[] = {
        {0, 0, "1 1"},
        {1, 19, "1 1"},
        {2, 0, "2 2"},
        {9, 19, "9 2"},
        {10, 19, "TooManyStones"},
        {27, 19, "TooManyStones"},
        {1023, 0, "TooManyStones"},
        {1, 9, "OtherSize"},
        {4, 13, "OtherSize"},
        {1, 1, "OtherSize"},
        {1, 1023, "OtherSize"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.handicap) + " stones, size " + std::to_string(c.size));
        std::vector<std::string> script = {"begin 2", "< NEWGAME 1 0 0"};
        int ours = 0, theirs = 1;  // the sequence bits, ours as White's and Black's
        const auto bits = [&](int s, int a) { return std::to_string(s) + " " + std::to_string(a) + " "; };
        const auto ask = [&](int query, int answer) {
            ours ^= 1;
            script.push_back("> QUERY " + bits(ours, theirs) + std::to_string(query));
            theirs ^= 1;
            script.push_back("< ANSWER " + bits(theirs, ours) + std::to_string(answer));
        };
        const auto deny = [&](const char* refusal) {
            ours ^= 1;
            script.insert(script.end(),
                          {"> DENY " + bits(ours, theirs) + "0", std::string("refusal ") + refusal, "agreed none"});
        };
        const std::string agreed = c.agreed;
        ask(8, c.handicap);
        // A refusing answer, or one that changes our handicap, is asked once more and counts when it
        // comes again.
        if (agreed == "TooManyStones") {
            ask(8, c.handicap);
            deny("TooManyStones");
        } else {
            if (c.handicap >= 2) ask(8, c.handicap);
            ask(9, c.size);
            if (agreed == "OtherSize") {
                ask(9, c.size);
                deny("OtherSize");
            } else {
                ask(416, 0);
                script.insert(script.end(), {"> OK " + bits(ours, theirs) + "0", "agreed " + agreed});
            }
        }
        RunScript(script);
    }
}

TEST(SessionTest, RefusesMovesThatCannotGoOnTheLine) {
    // The clock stands at the zero time, which the empty braces in the calls below also mean; no
    // time passes in this test.
    Session s(qxj::gmp::Time{});
    // The point is on the board and free, so the missing begin is what must get the move refused.
    EXPECT_FALSE(s.QueueMove({4, 4}, {})) << "before begin";
    s.Begin(2, {});
    // Coordinates run from 1 to 19, and a pass is written as {0, 0} only. So {0, 1} and {3, 0} are
    // neither a point nor a pass, {20, 3} lies past the edge, and {-1, -1} shows that two equal
    // coordinates off the board do not count as a pass. Naming the type of the first pair gives
    // the list its element type, so the others can be bare braces.
    for (auto [x, y] : {std::pair{0, 1}, {20, 3}, {3, 0}, {-1, -1}}) EXPECT_FALSE(s.QueueMove({x, y}, {}));
}

}  // namespace
