#include <gtest/gtest.h>
#include "game.h"
TEST(Smoke, Builds) { qxj::GameData g; qxj::ResetGame(g); qxj::NullObserver v; EXPECT_TRUE(qxj::PlayMove(g, v, 4, 4, qxj::Black)); }
