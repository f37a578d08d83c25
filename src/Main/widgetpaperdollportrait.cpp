/*
 * Builds a doll's frames from a portrait table, and the Agent's single frame from fixed names. The
 * constructor creates empty frames, and SetupFrames later loads their pictures and links them into
 * transitions by pointer. Transitions exist for each ordered pair of different expressions and for
 * a start with no expression. Frames are shared between transitions, while the widget owns both.
 */
#include "Main/widgetpaperdollportrait.h"

#include "Main/paperdollmanager.h"
#include "Main/widgetpaperdollexpressionkeyframe.h"
#include "Utilities/assertion.h"

RenaiWidgetPaperDollPortrait::RenaiWidgetPaperDollPortrait(const RenaiPortraitTable& table,
                                                           int outfit)
    : RenaiWidgetPaperDoll(table.characterId, outfit), myTable(table)
{
    // Checked before the outfit is used as an index at the end of the constructor.
    if (outfit < 0 || outfit >= static_cast<int>(table.outfitVariables.size()))
        RENAI_ASSERT(0);
    // One frame for each table row, so an expression's number is also its index here.
    for (std::size_t i = 0; i < table.expressions.size(); ++i)
        myKeyFrames.push_back(std::make_unique<RenaiWidgetPaperDollExpressionKeyFrame>());
    for (const char* part : table.inBetweens)
        myInBetweens[part] = std::make_unique<RenaiWidgetPaperDollExpressionFrameSingle>();
    myOutfitVariable = table.outfitVariables[static_cast<std::size_t>(outfit)];
}

RenaiWidgetPaperDollPortrait::~RenaiWidgetPaperDollPortrait() = default;

RenaiWidgetPaperDollExpressionKeyFrame* RenaiWidgetPaperDollPortrait::GetKeyFrame(
    int expression) const
{
    // A number outside the table throws from at(); -1 becomes a huge index and throws as well.
    return myKeyFrames.at(static_cast<std::size_t>(expression)).get();
}

RenaiWidgetPaperDollExpressionFrameSingle* RenaiWidgetPaperDollPortrait::GetInBetween(
    const std::string& part) const
{
    const auto found = myInBetweens.find(part);
    return found != myInBetweens.end() ? found->second.get() : nullptr;
}

void RenaiWidgetPaperDollPortrait::SetupFrames()
{
    const int outfit = GetOutfit();
    if (outfit < 0 || outfit >= static_cast<int>(myTable.outfitVariables.size()))
        RENAI_ASSERT(0);
    const std::uint32_t id = GetCharacterId();
    // The name is a temporary string, so the pointer from c_str() below is valid only until the
    // call using it ends.
    auto name = [&](const char* part) { return RenaiPortraitPictureName(myTable, outfit, part); };

    // The key-frame order decides the blink countdowns' random draws.
    for (int expression : myTable.keyLoadOrder)
    {
        const RenaiPortraitExpression row = RenaiPortraitRow(myTable, outfit, expression);
        RenaiWidgetPaperDollExpressionKeyFrame* key = GetKeyFrame(expression);
        key->SetImage(id, outfit, name(row.key).c_str());
        if (row.decal.part != nullptr)
            key->AddDecal(id, outfit, name(row.decal.part).c_str(), row.decal.x, row.decal.y);
        if (row.eyes.part != nullptr)
        {
            key->SetEyes(id, outfit, name(row.eyes.part).c_str(), row.eyes.frames, row.eyes.x,
                         row.eyes.y, row.eyes.minSeconds, row.eyes.maxSeconds);
        }
        if (row.mouth.part != nullptr)
        {
            key->SetMouth(id, outfit, name(row.mouth.part).c_str(), row.mouth.frames, row.mouth.x,
                          row.mouth.y, row.mouth.hiddenFrame);
        }
    }
    for (const char* part : myTable.inBetweens)
        myInBetweens.at(part)->SetImage(id, outfit, name(part).c_str());

    const int count = static_cast<int>(myTable.expressions.size());
    // From -1, meaning no expression yet, there are no tween frames, and the transition holds just
    // its key frame.
    for (int to = 0; to < count; ++to)
    {
        auto transition = std::make_unique<RenaiWidgetPaperDollExpressionTransition>();
        transition->SetKeyFrame(GetKeyFrame(to));
        // The raw pointer stays valid after the move below, because moving a unique_ptr does not
        // move the object it owns.
        AddTransition(-1, to, transition.get());
        myTransitionFrames.push_back(std::move(transition));
    }
    // Seven expressions give 7 * 6 = 42 transitions here, besides the seven from -1.
    for (int from = 0; from < count; ++from)
    {
        for (int to = 0; to < count; ++to)
        {
            if (from == to)
                continue;
            auto transition = std::make_unique<RenaiWidgetPaperDollExpressionTransition>();
            for (const RenaiPortraitStep& step : RenaiPortraitSequence(myTable, from, to))
            {
                // A step with a key of 0 or more uses that expression's key frame; a negative one
                // looks up an in-between by its part name.
                RenaiWidgetPaperDollExpressionFrameSingle* frame =
                    step.key >= 0 ? GetKeyFrame(step.key) : GetInBetween(step.single);
                // GetInBetween returns null for a part missing from the table's list, and a null
                // frame would be dereferenced when the transition uses it.
                RENAI_ASSERT(frame);
                transition->AddTweenFrame(frame);
            }
            transition->SetKeyFrame(GetKeyFrame(to));
            AddTransition(from, to, transition.get());
            myTransitionFrames.push_back(std::move(transition));
        }
    }
    // The first table row is the expression a new doll shows.
    SetCurrentExpressionFrame(GetKeyFrame(0));
}

RenaiWidgetPaperDollAgent::RenaiWidgetPaperDollAgent(int outfit)
    : RenaiWidgetPaperDoll(AgentCharacterId, outfit),
      myKeyFrame(std::make_unique<RenaiWidgetPaperDollExpressionKeyFrame>())
{}

RenaiWidgetPaperDollAgent::~RenaiWidgetPaperDollAgent() = default;

void RenaiWidgetPaperDollAgent::SetupFrames()
{
    // Fixed names: the data file of whatever outfit was asked for holds them.
    myKeyFrame->SetImage(GetCharacterId(), GetOutfit(), "AGENT_PNG");
    // No eyes are set, so this doll never blinks and takes no random draws.
    myKeyFrame->SetMouth(GetCharacterId(), GetOutfit(), "AGENTMOUTH_PNG", 3, -0.0343260f, 0.721159f,
                         0);
    // With no transitions to run, the one key frame is made current directly.
    SetCurrentExpressionFrame(myKeyFrame.get());
}
