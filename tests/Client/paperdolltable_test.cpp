/*
 * Checks the portrait tables of eleven characters against expected values written by hand: how
 * many expressions and in-betweens each has, which steps lead from one expression to another,
 * which pictures an outfit loads and where the overlays sit. A transition comes from
 * RenaiPortraitSequence as a list of steps, built here with Key and Single so that an expected
 * list reads like the animation. Outfit-dependent values go through RenaiPortraitRow and
 * RenaiPortraitPictures, which take the table, then the outfit. The tests share no state and can
 * run in any order, but an expression is always named by its index, so reordering a table's
 * expressions breaks the expectations.
 */
#include "Main/paperdolltable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {
using Steps = std::vector<RenaiPortraitStep>;

// A key step carries the expression's index and an empty part name, the counterpart of Single,
// which carries a name and no index.
RenaiPortraitStep Key(int expression)
{
    return {expression, ""};
}

// The -1 marks a step that shows an in-between picture; the pair loop below tells the two kinds
// apart by testing for a key below zero.
RenaiPortraitStep Single(const char* part)
{
    return {-1, part};
}

// Walks every ordered pair of different expressions in each table, so a transition that names an
// unknown in-between fails even if no worked example covers it.
TEST(PortraitTableTest, CountsAndEveryPairFollowTheTables)
{
    struct Case
    {
        const RenaiPortraitTable* table;
        std::size_t keys, inBetweens;
    };
    // Each row gives the expected number of expressions, then of in-between pictures. A change to
    // a table's size has to be repeated here.
    const Case cases[] = {
        {&RenaiPortraitTableAlice(), 8, 10},   {&RenaiPortraitTableAngel(), 7, 10},
        {&RenaiPortraitTableAya(), 8, 10},     {&RenaiPortraitTableHiroshi(), 8, 10},
        {&RenaiPortraitTableKasumi(), 10, 10}, {&RenaiPortraitTableKazuki(), 7, 11},
        {&RenaiPortraitTableKiku(), 8, 10},    {&RenaiPortraitTableNaoko(), 7, 10},
        {&RenaiPortraitTableRena(), 9, 10},    {&RenaiPortraitTableSuzu(), 10, 10},
        {&RenaiPortraitTableYui(), 9, 10}};
    // The loop visits only the rows above, so this comparison is what makes a newly registered
    // table without a row fail.
    ASSERT_EQ(RenaiPortraitTables().size(), std::size(cases));
    for (const Case& c : cases)
    {
        const RenaiPortraitTable& table = *c.table;
        EXPECT_EQ(table.expressions.size(), c.keys) << table.name;
        EXPECT_EQ(table.inBetweens.size(), c.inBetweens) << table.name;
        // The set drops repeats, so a load order that names one index twice in place of another
        // comes out one short of the expression count.
        EXPECT_EQ(std::set<int>(table.keyLoadOrder.begin(), table.keyLoadOrder.end()).size(),
                  c.keys);
        const std::set<std::string> singles(table.inBetweens.begin(), table.inBetweens.end());
        const int count = static_cast<int>(c.keys);
        // Both directions are tried, since a->b and b->a may differ; a table with 8 expressions
        // gives 8 * 7 = 56 sequences.
        for (int a = 0; a < count; ++a)
        {
            for (int b = 0; b < count; ++b)
            {
                if (a == b)
                    continue;
                const Steps steps = RenaiPortraitSequence(table, a, b);
                // An assertion, because front() below is undefined on an empty vector.
                ASSERT_FALSE(steps.empty());
                // Exceptions match on the exact direction: an entry for 3->6 says nothing about
                // 6->3.
                const bool exception =
                    std::any_of(table.exceptions.begin(), table.exceptions.end(),
                                [&](const auto& e) { return e.from == a && e.to == b; });
                // An ordinary transition starts on the key of the expression being left.
                // Exceptions are excused because they may start elsewhere: Yui's 3->6 is expected
                // to be Key(6) alone, which passes here only if that pair is listed as an
                // exception.
                if (!exception)
                {
                    EXPECT_EQ(steps.front().key, a) << table.name << " " << a << "->" << b;
                }
                for (const RenaiPortraitStep& step : steps)
                {
                    if (step.key < 0)
                    {
                        // Each in-between must be one the table itself lists, which catches a
                        // misspelt name or one taken from another character.
                        EXPECT_EQ(singles.count(step.single), 1u) << step.single;
                    }
                }
            }
        }
    }
}

// Covers the general shapes in both directions. Between two expressions with in-betweens the path
// takes the first of each, as in Alice's 4->7: Key(4), ANGRY1, MISCHIEVOUS1, Key(7). Leaving for
// neutral (0) runs the old expression's pair backwards, SAD2 then SAD1, and coming from neutral
// runs the new one's forwards, HAPPY1 then HAPPY2. Some pairs cut straight from key to key.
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

    // Yui's expression 3 is the irregular one. 3->6 and 6->3 show only the target key, and 7->3
    // and 8->3 stop on HORROR1 without a closing Key(3), yet 3->7 has both its keys. A sequence
    // therefore need not end on the target's key, and a reverse path can't be derived by
    // mirroring.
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

// The worked examples and set-apart pairs of the other seven characters.
TEST(PortraitTableTest, SequencesOfTheOtherSevenCharacters)
{
    const RenaiPortraitTable &hiroshi = RenaiPortraitTableHiroshi(),
                             &kasumi = RenaiPortraitTableKasumi(),
                             &kazuki = RenaiPortraitTableKazuki(), &kiku = RenaiPortraitTableKiku(),
                             &naoko = RenaiPortraitTableNaoko(), &rena = RenaiPortraitTableRena(),
                             &suzu = RenaiPortraitTableSuzu();
    // Each row is a table, the two expression indices and the full expected path. Kiku's 6 behaves
    // like a second neutral: 2->6 unwinds SAD2 then SAD1, 6->7 winds up HAPPY1 then HAPPY2, and
    // 0->6 is a direct cut.
    const struct
    {
        const RenaiPortraitTable* table;
        int from, to;
        Steps steps;
    } cases[] = {
        // ANGRY+SURPRISED steps through ANGRY1 and its own SURPRISED2, and shares ANGRY's key.
        {&kazuki, 0, 6, {Key(0), Single("ANGRY1"), Single("SURPRISED2"), Key(6)}},
        {&kazuki, 6, 0, {Key(6), Single("SURPRISED2"), Single("ANGRY1"), Key(0)}},
        {&kazuki, 4, 6, {Key(4), Key(6)}},
        {&kazuki, 6, 4, {Key(6), Key(4)}},
        {&kazuki, 6, 2, {Key(6), Single("ANGRY1"), Single("CYNICAL1"), Key(2)}},
        {&kazuki, 0, 4, {Key(0), Single("ANGRY1"), Single("ANGRY2"), Key(4)}},
        {&kiku, 7, 4, {Key(7), Single("HAPPY1"), Single("ANGRY1"), Key(4)}},
        {&kiku, 6, 7, {Key(6), Single("HAPPY1"), Single("HAPPY2"), Key(7)}},
        {&kiku, 2, 6, {Key(2), Single("SAD2"), Single("SAD1"), Key(6)}},
        {&kiku, 0, 6, {Key(0), Key(6)}},
        {&hiroshi, 4, 7, {Key(4), Single("ANGRY1"), Single("DISAPPOINTED1"), Key(7)}},
        {&hiroshi, 0, 6, {Key(0), Single("HAPPY1"), Single("HAPPY2"), Key(6)}},
        {&hiroshi, 6, 0, {Key(6), Single("HAPPY2"), Single("HAPPY1"), Key(0)}},
        {&hiroshi, 2, 7, {Key(2), Key(7)}},
        // LAUGHING and MOCKING share a pair on keys of their own; the NEUTRALs have none.
        {&suzu, 3, 9, {Key(3), Key(9)}},
        {&suzu, 9, 3, {Key(9), Key(3)}},
        {&suzu, 9, 1, {Key(9), Single("LAUGHING1"), Single("HAPPY1"), Key(1)}},
        {&suzu, 2, 6, {Key(2), Single("CRYING2"), Single("CRYING1"), Key(6)}},
        {&suzu, 6, 7, {Key(6), Key(7)}},
        {&suzu, 7, 8, {Key(7), Single("HAPPY1"), Single("HAPPY2"), Key(8)}},
        {&kasumi, 4, 2, {Key(4), Single("ANGRY1"), Single("SAD1"), Key(2)}},
        {&kasumi, 6, 9, {Key(6), Key(9)}},
        {&kasumi, 8, 0, {Key(8), Single("LAUGHING2"), Single("LAUGHING1"), Key(0)}},
        {&naoko, 5, 1, {Key(5), Single("DISAPPOINTED1"), Single("HAPPY1"), Key(1)}},
        {&naoko, 6, 4, {Key(6), Key(4)}},
        {&rena, 0, 4, {Key(0), Single("DREAMY1"), Single("DREAMY2"), Key(4)}},
        {&rena, 8, 1, {Key(8), Key(1)}},
        {&rena, 7, 5, {Key(7), Single("SURPRISED1"), Single("DISAPPOINTED1"), Key(5)}},
    };
    for (const auto& c : cases)
    {
        // All rows share this one check, so the name and pair in the message are what identify a
        // failing row.
        EXPECT_EQ(RenaiPortraitSequence(*c.table, c.from, c.to), c.steps)
            << c.table->name << " " << c.from << "->" << c.to;
    }
}

// Only Kiku's SARCASTICMOUTH and Rena's PROTESTINGEYES move with the outfit.
TEST(PortraitTableTest, OutfitOverridesOfKikuAndRena)
{
    // Kiku's expression 7 keeps its eyes at -0.058911 while the mouth goes from -0.04314 in outfit
    // 0 to -0.042212 in outfits 1 and 2. Rena's expression 8 does the opposite: the eyes move and
    // the mouth stays. The rows for Kiku's 6 and Rena's 0 show that other expressions keep their
    // offsets in a later outfit.
    const struct
    {
        const RenaiPortraitTable* table;
        int expression, outfit;
        float eyesX, mouthX;
    } cases[] = {
        {&RenaiPortraitTableKiku(), 7, 0, -0.058911f, -0.04314f},
        {&RenaiPortraitTableKiku(), 7, 1, -0.058911f, -0.042212f},
        {&RenaiPortraitTableKiku(), 7, 2, -0.058911f, -0.042212f},
        {&RenaiPortraitTableKiku(), 6, 2, -0.054687f, -0.020507f},
        {&RenaiPortraitTableRena(), 8, 0, -0.070972f, -0.045459f},
        {&RenaiPortraitTableRena(), 8, 1, -0.070044f, -0.045459f},
        {&RenaiPortraitTableRena(), 0, 1, -0.074219f, -0.042676f},
    };
    for (const auto& c : cases)
    {
        // The outfit comes before the expression, the reverse of the case rows. Both are passed as
        // ints, so swapping them would still compile and read a different row.
        const RenaiPortraitExpression row = RenaiPortraitRow(*c.table, c.outfit, c.expression);
        // Exact float comparison works only while table and test hold the same literal with no
        // arithmetic in between.
        EXPECT_EQ(row.eyes.x, c.eyesX) << c.table->name << " " << c.expression << "/" << c.outfit;
        EXPECT_EQ(row.mouth.x, c.mouthX) << c.table->name << " " << c.expression << "/" << c.outfit;
    }
}

TEST(PortraitTableTest, PicturesLoadInThePartsOrderWithTheOutfitsOverrides)
{
    // Outfits count from 0 but picture names from 1, so outfit 2 yields the AYA3 names and outfit
    // 1 the ALICE2 names further down.
    const std::vector<RenaiPortraitPicture> aya = RenaiPortraitPictures(RenaiPortraitTableAya(), 2);
    std::vector<std::string> keys;
    for (const RenaiPortraitPicture& picture : aya)
    {
        // Filtering on the suffix keeps the load order of the key pictures while skipping eyes,
        // mouths, decals and in-betweens.
        if (picture.name.ends_with("KEY_PNG"))
            keys.push_back(picture.name);
    }
    // Order and repeats both count. HAPPYKEY and ANNOYEDKEY appear twice because expressions can
    // share a key picture and the list isn't reduced to unique names, which leaves eight entries
    // for Aya's eight expressions.
    EXPECT_EQ(keys, (std::vector<std::string>{"AYA3NEUTRALKEY_PNG", "AYA3HAPPYKEY_PNG",
                                              "AYA3EXCITEDKEY_PNG", "AYA3LAUGHINGKEY_PNG",
                                              "AYA3ANNOYEDKEY_PNG", "AYA3ANGRYKEY_PNG",
                                              "AYA3HAPPYKEY_PNG", "AYA3ANNOYEDKEY_PNG"}));
    // The list closes with an in-between picture, not with a part of an expression.
    EXPECT_EQ(aya.back().name, "AYA3ANNOYED2_PNG");

    // Key, decal, eyes, mouth.
    const std::vector<RenaiPortraitPicture> alice =
        RenaiPortraitPictures(RenaiPortraitTableAlice(), 1);
    std::vector<std::string> seventh;
    for (std::size_t i = 0; i < alice.size(); ++i)
    {
        if (alice[i].name == "ALICE2DISAPPOINTEDDECAL_PNG")
        {
            // Takes four names around the decal: the key just before it, the decal itself, then
            // eyes and mouth. With the decal at index 0 the unsigned i - 1 would wrap to a huge
            // value, the loop would not run and the comparison below would fail on an empty list.
            // The decal needs two pictures after it for the reads to stay in range.
            for (std::size_t j = i - 1; j < i + 3; ++j)
                seventh.push_back(alice[j].name);
        }
    }
    // Key and eyes are named after one expression, decal and mouth after another, so a row's
    // pictures can't be worked out from a single name. A second match of the decal would append
    // four more names and fail as well.
    EXPECT_EQ(seventh, (std::vector<std::string>{
                           "ALICE2MISCHIEVOUSKEY_PNG", "ALICE2DISAPPOINTEDDECAL_PNG",
                           "ALICE2MISCHIEVOUSEYES_PNG", "ALICE2DISAPPOINTEDMOUTH_PNG"}));

    // Expression 7 hides its mouth on frame 0 in the first outfit and on frame 1 in the other two.
    // Expression 4 gives 2 in outfit 2, the same value the sheet below expects for outfit 0.
    const RenaiPortraitTable& table = RenaiPortraitTableAlice();
    EXPECT_EQ(RenaiPortraitRow(table, 0, 7).mouth.hiddenFrame, 0);
    EXPECT_EQ(RenaiPortraitRow(table, 1, 7).mouth.hiddenFrame, 1);
    EXPECT_EQ(RenaiPortraitRow(table, 2, 7).mouth.hiddenFrame, 1);
    EXPECT_EQ(RenaiPortraitRow(table, 2, 4).mouth.hiddenFrame, 2);
}
}  // namespace

// Rows 0 and 4 of each character's expression table, their outfit variables and data file
// index, written from the character sheets (outfit 0): key and overlay pictures, overlay
// offsets, blink seconds and the mouth's hidden frame. An eyes or mouth part of null is none.
TEST(PortraitTableTest, SampleRowsMatchTheCharacterSheets)
{
    // Part names are given without the character and outfit prefix or the _PNG ending. Where eyes
    // is null, the four eye numbers are fillers that are never compared.
    struct Row
    {
        const char *name, *key, *eyes;
        float eyesX, eyesY;
        int blinkMin, blinkMax;
        const char* mouth;
        float mouthX, mouthY;
        int hidden;
    };
    struct Sheet
    {
        const RenaiPortraitTable* table;
        int datafile;
        std::uint32_t firstOutfitVariable;
        Row rows[2];  // expressions 0 and 4
    };
    const Sheet sheets[] = {
        {&RenaiPortraitTableAlice(),
         0,
         0x6fffec72,
         {{"NEUTRAL", "NEUTRALKEY", "NEUTRALEYES", -0.0593750f, 0.693945f, 2, 5, "NEUTRALMOUTH",
           -0.0166990f, 0.617253f, 0},
          {"ANGRY", "ANGRYKEY", "ANGRYEYES", -0.0463870f, 0.665495f, 1, 4, "ANGRYMOUTH",
           -0.0157710f, 0.587565f, 2}}},
        {&RenaiPortraitTableAngel(),
         1,
         0x2d3dedd6,
         {{"NEUTRAL", "NEUTRALKEY", "NEUTRALEYES", -0.081054f, 0.7125f, 2, 5, "NEUTRALMOUTH",
           -0.050781f, 0.648177f, 0},
          {"ANGRY", "ANGRYKEY", "ANGRYEYES", -0.070972f, 0.663021f, 1, 4, "ANGRYMOUTH", -0.042968f,
           0.573958f, 3}}},
        {&RenaiPortraitTableAya(),
         2,
         0xe08b8879,
         {{"NEUTRAL", "NEUTRALKEY", "NEUTRALEYES", -0.067725f, 0.680339f, 2, 5, "NEUTRALMOUTH",
           -0.021338f, 0.594987f, 0},
          {"ANGRY", "ANGRYKEY", "ANGRYEYES", -0.067725f, 0.643229f, 1, 4, "ANGRYMOUTH", -0.038037f,
           0.561589f, 3}}},
        {&RenaiPortraitTableHiroshi(),
         3,
         0x95e013b0,
         {{"NEUTRAL", "NEUTRALKEY", "NEUTRALEYES", -0.054736f, 0.773112f, 2, 5, "NEUTRALMOUTH",
           -0.02539f, 0.703841f, 0},
          {"ANGRY", "ANGRYKEY", "ANGRYEYES", -0.05752f, 0.740951f, 1, 4, "ANGRYMOUTH", -0.019482f,
           0.65931f, 3}}},
        {&RenaiPortraitTableKasumi(),
         4,
         0x210cc49f,
         {{"NEUTRAL", "NEUTRALKEY", "NEUTRALEYES", -0.070508f, 0.719922f, 2, 5, "NEUTRALMOUTH",
           -0.032471f, 0.643229f, 0},
          {"ANGRY", "ANGRYKEY", "ANGRYEYES", -0.056592f, 0.692708f, 1, 4, "ANGRYMOUTH", -0.02041f,
           0.607357f, 0}}},
        {&RenaiPortraitTableKazuki(),
         5,
         0x9a341a5a,
         {{"NEUTRAL", "NEUTRALKEY", "NEUTRALEYES", -0.05752f, 0.635807f, 2, 5, "NEUTRALMOUTH",
           -0.015771f, 0.551693f, 0},
          {"ANGRY", "ANGRYKEY", "ANGRYEYES", -0.053809f, 0.63457f, 1, 4, "ANGRYMOUTH", -0.023193f,
           0.560352f, 3}}},
        {&RenaiPortraitTableKiku(),
         6,
         0xc3120555,
         {{"NEUTRAL", "NEUTRALKEY", "NEUTRALEYES", -0.054687f, 0.716211f, 2, 5, "NEUTRALMOUTH",
           -0.020507f, 0.638281f, 0},
          {"ANGRY", "ANGRYKEY", "ANGRYEYES", -0.058447f, 0.667969f, 1, 4, "ANGRYMOUTH", -0.018554f,
           0.588802f, 1}}},
        {&RenaiPortraitTableNaoko(),
         7,
         0xd45f902a,
         {{"NEUTRAL", "NEUTRALKEY", "NEUTRALEYES", -0.054736f, 0.733529f, 2, 5, "NEUTRALMOUTH",
           -0.013916f, 0.645703f, 0},
          {"LAUGHING", "LAUGHINGKEY", nullptr, 0, 0, 0, 0, "LAUGHINGMOUTH", 0.024121f, 0.65931f,
           3}}},
        {&RenaiPortraitTableRena(),
         8,
         0x7238cd93,
         {{"NEUTRAL", "NEUTRALKEY", "NEUTRALEYES", -0.074219f, 0.693945f, 2, 5, "NEUTRALMOUTH",
           -0.042676f, 0.623438f, 0},
          {"DREAMY", "DREAMYKEY", nullptr, 0, 0, 0, 0, "DREAMYMOUTH", 0.025049f, 0.611068f, 3}}},
        {&RenaiPortraitTableSuzu(),
         9,
         0xa81c6670,
         {{"NEUTRAL", "NEUTRALKEY", "NEUTRALEYES", -0.068359f, 0.686523f, 2, 5, "NEUTRALMOUTH",
           -0.030273f, 0.585091f, 0},
          {"ANGRY", "ANGRYKEY", "ANGRYEYES", -0.078857f, 0.660547f, 1, 4, "ANGRYMOUTH", -0.023193f,
           0.555404f, 3}}},
        {&RenaiPortraitTableYui(),
         10,
         0xe65f3680,
         {{"NEUTRAL", "NEUTRALKEY", "NEUTRALEYES", -0.06958f, 0.67168f, 2, 5, "NEUTRALMOUTH",
           -0.025977f, 0.586328f, 0},
          {"STUNNED", "STUNNEDKEY", "STUNNEDEYES", -0.064941f, 0.676628f, 1, 4, "STUNNEDMOUTH",
           -0.022266f, 0.577669f, 3}}},
    };
    // Compares text rather than pointers, and a null matches only another null. The null tests
    // come first because building a std::string from a null pointer is undefined.
    const auto same = [](const char* a, const char* b) {
        return a == nullptr ? b == nullptr : b != nullptr && std::string(a) == b;
    };
    for (const Sheet& sheet : sheets)
    {
        const RenaiPortraitTable& table = *sheet.table;
        SCOPED_TRACE(table.name);
        EXPECT_EQ(RenaiPortraitDatafileIndex(table.characterId), sheet.datafile);
        // Must stop the test here, as the next line reads element 0.
        ASSERT_FALSE(table.outfitVariables.empty());
        EXPECT_EQ(table.outfitVariables[0], sheet.firstOutfitVariable);
        for (int i = 0; i < 2; ++i)
        {
            // Maps the two sample rows to expressions 0 and 4, so a table needs at least five
            // expressions to pass the size assertion.
            const int index = i * 4;
            SCOPED_TRACE(index);
            const Row& want = sheet.rows[i];
            ASSERT_GT(table.expressions.size(), static_cast<size_t>(index));
            const RenaiPortraitExpression row = RenaiPortraitRow(table, 0, index);
            EXPECT_TRUE(same(row.name, want.name)) << row.name;
            EXPECT_TRUE(same(row.key, want.key)) << row.key;
            EXPECT_TRUE(same(row.eyes.part, want.eyes));
            // Naoko's LAUGHING and Rena's DREAMY have no eyes overlay, so only its absence is
            // checked for them.
            if (want.eyes != nullptr)
            {
                EXPECT_EQ(row.eyes.frames, 3);
                // The tolerance of 1e-6 matches the last decimal place written in the sheets.
                EXPECT_NEAR(row.eyes.x, want.eyesX, 1e-6f);
                EXPECT_NEAR(row.eyes.y, want.eyesY, 1e-6f);
                EXPECT_EQ(row.eyes.minSeconds, want.blinkMin);
                EXPECT_EQ(row.eyes.maxSeconds, want.blinkMax);
            }
            // Unlike the eyes, the mouth is checked without a condition, because every sampled row
            // has one.
            EXPECT_TRUE(same(row.mouth.part, want.mouth));
            EXPECT_EQ(row.mouth.frames, 3);
            EXPECT_NEAR(row.mouth.x, want.mouthX, 1e-6f);
            EXPECT_NEAR(row.mouth.y, want.mouthY, 1e-6f);
            EXPECT_EQ(row.mouth.hiddenFrame, want.hidden);
            // None of the sampled rows has a decal in outfit 0; Alice's DISAPPOINTEDDECAL in the
            // loading test covers the other case.
            EXPECT_EQ(row.decal.part, nullptr);
        }
    }
}
