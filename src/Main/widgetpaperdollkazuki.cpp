// Kazuki's portrait. Rows as in widgetpaperdollalice.cpp; his SAD key frame loads before ANGRY's.
// ANGRY+SURPRISED steps through ANGRY1 and its own SURPRISED2, so its transitions from and to
// NEUTRAL are listed.
#include "Main/paperdolltable.h"

// Supplies the data from which RenaiWidgetPaperDollPortrait builds this doll. That widget keeps a
// reference to the table instead of a copy, so the table must live as long as the doll, which the
// static local ensures.
const RenaiPortraitTable& RenaiPortraitTableKazuki()
{
    // An expression is known by its position in the list, so moving a row means changing the load
    // order and the listed transitions too. A null part means no such overlay: HAPPY has no eyes
    // and never blinks. The last row reuses ANGRY's body, eyes and mouth and adds a decal. In the
    // transitions, -1 marks a step that names an in-between, which must also be in the list of
    // in-betweens or the widget's assertion fails. Four steps, as from 0 to 6, become seven frames
    // once composites are added.
    static const RenaiPortraitTable theTable{
        "KAZUKI",
        story::kKazuki,
        {0x9a341a5a, 0xd1bea3d7},
        {
            {"NEUTRAL",
             "NEUTRALKEY",
             {"NEUTRALEYES", 3, -0.05752f, 0.635807f, 2, 5},
             {"NEUTRALMOUTH", 3, -0.015771f, 0.551693f, 0},
             {nullptr, 0, 0},
             nullptr},
            {"HAPPY",
             "HAPPYKEY",
             {nullptr, 0, 0, 0, 0, 0},
             {"HAPPYMOUTH", 3, -0.007422f, 0.571484f, 0},
             {nullptr, 0, 0},
             "HAPPY"},
            {"CYNICAL",
             "CYNICALKEY",
             {"CYNICALEYES", 3, -0.053809f, 0.633333f, 2, 5},
             {"CYNICALMOUTH", 3, -0.037109f, 0.561589f, 0},
             {nullptr, 0, 0},
             "CYNICAL"},
            {"EMBARRASSED",
             "EMBARRASSEDKEY",
             {"EMBARRASSEDEYES", 3, -0.011133f, 0.602409f, 2, 5},
             {"EMBARRASSEDMOUTH", 3, 0.010205f, 0.520768f, 0},
             {nullptr, 0, 0},
             "EMBARRASSED"},
            {"ANGRY",
             "ANGRYKEY",
             {"ANGRYEYES", 3, -0.053809f, 0.63457f, 1, 4},
             {"ANGRYMOUTH", 3, -0.023193f, 0.560352f, 3},
             {nullptr, 0, 0},
             "ANGRY"},
            {"SAD",
             "SADKEY",
             {"SADEYES", 3, -0.052734f, 0.608594f, 2, 5},
             {"SADMOUTH", 3, -0.013916f, 0.52819f, 0},
             {nullptr, 0, 0},
             "SAD"},
            {"ANGRY+SURPRISED",
             "ANGRYKEY",
             {"ANGRYEYES", 3, -0.053809f, 0.63457f, 1, 4},
             {"ANGRYMOUTH", 3, -0.023193f, 0.560352f, 3},
             {"SURPRISEDDECAL", -0.109009f, 0.799089f},
             "ANGRY"},
        },
        {0, 1, 2, 3, 5, 4, 6},
        {"HAPPY1", "HAPPY2", "CYNICAL1", "CYNICAL2", "EMBARRASSED1", "EMBARRASSED2", "ANGRY1",
         "ANGRY2", "SAD1", "SAD2", "SURPRISED2"},
        {
            {0, 6, {{0, ""}, {-1, "ANGRY1"}, {-1, "SURPRISED2"}, {6, ""}}},
            {6, 0, {{6, ""}, {-1, "SURPRISED2"}, {-1, "ANGRY1"}, {0, ""}}},
        },
        {},
    };
    return theTable;
}
