// A character's doll built from its portrait table: the key frames, in-betweens and transitions
// the table describes, for one outfit. Owns its frames and transitions.
#pragma once

#include "Main/paperdolltable.h"
#include "Main/widgetpaperdoll.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class RenaiWidgetPaperDollExpressionFrameSingle;

class RenaiWidgetPaperDollPortrait : public RenaiWidgetPaperDoll
{
public:
    // An outfit the table does not list is fatal.
    RenaiWidgetPaperDollPortrait(const RenaiPortraitTable& table, int outfit);
    ~RenaiWidgetPaperDollPortrait() override;

    RenaiWidgetPaperDollExpressionKeyFrame* GetKeyFrame(int expression) const;
    RenaiWidgetPaperDollExpressionFrameSingle* GetInBetween(const std::string& part) const;
    std::size_t GetNumInBetweens() const { return myInBetweens.size(); }

protected:
    void SetupFrames() override;

private:
    const RenaiPortraitTable& myTable;
    std::vector<std::unique_ptr<RenaiWidgetPaperDollExpressionKeyFrame>> myKeyFrames;  // by index
    std::map<std::string, std::unique_ptr<RenaiWidgetPaperDollExpressionFrameSingle>>
        myInBetweens;  // by part
    std::vector<std::unique_ptr<RenaiWidgetPaperDollExpressionTransition>> myTransitionFrames;
};

// The Agent: one key frame with a mouth, no expressions, any outfit value, no outfit variable.
class RenaiWidgetPaperDollAgent : public RenaiWidgetPaperDoll
{
public:
    explicit RenaiWidgetPaperDollAgent(int outfit);
    ~RenaiWidgetPaperDollAgent() override;

protected:
    void SetupFrames() override;

private:
    std::unique_ptr<RenaiWidgetPaperDollExpressionKeyFrame> myKeyFrame;
};
