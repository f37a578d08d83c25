#include "Main/paperdolltable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {
using Steps = std::vector<RenaiPortraitStep>;

RenaiPortraitStep Key(int expression)
{
    return {expression, ""};
}

RenaiPortraitStep Single(const char* part)
{
    return {-1, part};
}

TEST(PortraitTableTest, CountsAndEveryPairFollowTheTables)
{
    struct Case
    {
        const RenaiPortraitTable* table;
        std::size_t keys, inBetweens;
    };
    const Case cases[] = {{&RenaiPortraitTableAlice(), 8, 10},
                          {&RenaiPortraitTableAngel(), 7, 10},
                          {&RenaiPortraitTableAya(), 8, 10},
                          {&RenaiPortraitTableYui(), 9, 10}};
    for (const Case& c : cases)
    {
        const RenaiPortraitTable& table = *c.table;
        EXPECT_EQ(table.expressions.size(), c.keys) << table.name;
        EXPECT_EQ(table.inBetweens.size(), c.inBetweens) << table.name;
        EXPECT_EQ(std::set<int>(table.keyLoadOrder.begin(), table.keyLoadOrder.end()).size(),
                  c.keys);
        const std::set<std::string> singles(table.inBetweens.begin(), table.inBetweens.end());
        const int count = static_cast<int>(c.keys);
        for (int a = 0; a < count; ++a)
        {
            for (int b = 0; b < count; ++b)
            {
                if (a == b)
                    continue;
                const Steps steps = RenaiPortraitSequence(table, a, b);
                ASSERT_FALSE(steps.empty());
                const bool exception =
                    std::any_of(table.exceptions.begin(), table.exceptions.end(),
                                [&](const auto& e) { return e.from == a && e.to == b; });
                if (!exception)
                {
                    EXPECT_EQ(steps.front().key, a) << table.name << " " << a << "->" << b;
                }
                for (const RenaiPortraitStep& step : steps)
                {
                    if (step.key < 0)
                    {
                        EXPECT_EQ(singles.count(step.single), 1u) << step.single;
                    }
                }
            }
        }
    }
}

TEST(PortraitTableTest, SequencesOfTheRuleAndItsExceptions)
{
    const RenaiPortraitTable& alice = RenaiPortraitTableAlice();
    EXPECT_EQ(RenaiPortraitSequence(alice, 4, 7),
              (Steps{Key(4), Single("ANGRY1"), Single("MISCHIEVOUS1"), Key(7)}));
    EXPECT_EQ(RenaiPortraitSequence(alice, 5, 0),
              (Steps{Key(5), Single("SAD2"), Single("SAD1"), Key(0)}));
    EXPECT_EQ(RenaiPortraitSequence(alice, 0, 1),
              (Steps{Key(0), Single("HAPPY1"), Single("HAPPY2"), Key(1)}));
    EXPECT_EQ(RenaiPortraitSequence(alice, 3, 6), (Steps{Key(3), Key(6)}));
    EXPECT_EQ(RenaiPortraitSequence(alice, 7, 2), (Steps{Key(7), Key(2)}));
    EXPECT_EQ(RenaiPortraitSequence(RenaiPortraitTableAngel(), 6, 4), (Steps{Key(6), Key(4)}));
    EXPECT_EQ(RenaiPortraitSequence(RenaiPortraitTableAya(), 6, 7),
              (Steps{Key(6), Single("HAPPY1"), Single("ANNOYED1"), Key(7)}));

    const RenaiPortraitTable& yui = RenaiPortraitTableYui();
    EXPECT_EQ(RenaiPortraitSequence(yui, 3, 6), (Steps{Key(6)}));
    EXPECT_EQ(RenaiPortraitSequence(yui, 6, 3), (Steps{Key(3)}));
    EXPECT_EQ(RenaiPortraitSequence(yui, 7, 3),
              (Steps{Key(7), Single("NOSTALGIC1"), Single("HORROR1")}));
    EXPECT_EQ(RenaiPortraitSequence(yui, 8, 3),
              (Steps{Key(8), Single("NOSTALGIC1"), Single("HORROR1")}));
    EXPECT_EQ(RenaiPortraitSequence(yui, 3, 7),
              (Steps{Key(3), Single("HORROR1"), Single("NOSTALGIC1"), Key(7)}));
    EXPECT_EQ(RenaiPortraitSequence(yui, 5, 8), (Steps{Key(5), Key(8)}));
}

TEST(PortraitTableTest, PicturesLoadInThePartsOrderWithTheOutfitsOverrides)
{
    const std::vector<RenaiPortraitPicture> aya = RenaiPortraitPictures(RenaiPortraitTableAya(), 2);
    std::vector<std::string> keys;
    for (const RenaiPortraitPicture& picture : aya)
    {
        if (picture.name.ends_with("KEY_PNG"))
            keys.push_back(picture.name);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"AYA3NEUTRALKEY_PNG", "AYA3HAPPYKEY_PNG",
                                              "AYA3EXCITEDKEY_PNG", "AYA3LAUGHINGKEY_PNG",
                                              "AYA3ANNOYEDKEY_PNG", "AYA3ANGRYKEY_PNG",
                                              "AYA3HAPPYKEY_PNG", "AYA3ANNOYEDKEY_PNG"}));
    EXPECT_EQ(aya.back().name, "AYA3ANNOYED2_PNG");

    // Key, decal, eyes, mouth.
    const std::vector<RenaiPortraitPicture> alice =
        RenaiPortraitPictures(RenaiPortraitTableAlice(), 1);
    std::vector<std::string> seventh;
    for (std::size_t i = 0; i < alice.size(); ++i)
    {
        if (alice[i].name == "ALICE2DISAPPOINTEDDECAL_PNG")
        {
            for (std::size_t j = i - 1; j < i + 3; ++j)
                seventh.push_back(alice[j].name);
        }
    }
    EXPECT_EQ(seventh, (std::vector<std::string>{
                           "ALICE2MISCHIEVOUSKEY_PNG", "ALICE2DISAPPOINTEDDECAL_PNG",
                           "ALICE2MISCHIEVOUSEYES_PNG", "ALICE2DISAPPOINTEDMOUTH_PNG"}));

    const RenaiPortraitTable& table = RenaiPortraitTableAlice();
    EXPECT_EQ(RenaiPortraitRow(table, 0, 7).mouth.hiddenFrame, 0);
    EXPECT_EQ(RenaiPortraitRow(table, 1, 7).mouth.hiddenFrame, 1);
    EXPECT_EQ(RenaiPortraitRow(table, 2, 7).mouth.hiddenFrame, 1);
    EXPECT_EQ(RenaiPortraitRow(table, 2, 4).mouth.hiddenFrame, 2);
}
}  // namespace
