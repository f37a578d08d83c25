// The ten particle meshes shared by every particle group, built once the resource datafiles and
// the OpenGL context exist. Groups pick a model by member; the members are read directly.
#pragma once

#include "Main/model.h"
#include "Main/singleton.h"

class RenaiModels : public RenaiSingleton<RenaiModels>
{
public:
    ~RenaiModels();

    // 0 when all ten exist, -1 as soon as one cannot be allocated.
    int Init();
    // Deletes the models; harmless when they are already gone.
    void Cleanup();

    RenaiModel* myPetal = nullptr;
    RenaiModel* myWisp = nullptr;
    RenaiModel* myGreenLeaf = nullptr;
    RenaiModel* myLeaf = nullptr;
    RenaiModel* mySnowflake = nullptr;
    RenaiModel* myHeart = nullptr;
    RenaiModel* myPaper = nullptr;
    RenaiModel* mySparkle = nullptr;
    RenaiModel* myMoja = nullptr;
    RenaiModel* myDustCloud = nullptr;

    static const float theSakuraPetalPSize;
    static const float theWispPSize;
    static const float theGreenLeafPSize;
    static const float theLeafPSize;
    static const float theSnowflakePSize;
    static const float theHeartPSize;
    static const float thePaperPSize;
    static const float theSparkPSize;
    static const float theMojaPSize;
    static const float theDustCloudPSize;

    static const RenaiParticleVertex theSakuraPetalVertices[8];
    static const RenaiParticleVertex theWispVertices[4];
    static const RenaiParticleVertex theGreenLeafVertices[6];
    static const RenaiParticleVertex theLeafVertices[4];
    static const RenaiParticleVertex theSnowflakeVertices[4];
    static const RenaiParticleVertex theHeartVertices[4];
    static const RenaiParticleVertex thePaperVertices[4];
    static const RenaiParticleVertex theSparkVertices[4];
    static const RenaiParticleVertex theMojaVertices[4];
    static const RenaiParticleVertex theDustCloudVertices[4];

    // The model at a position of the order above; null outside 0..9.
    RenaiModel* GetModel(int index) const;
    static constexpr int theModelCount = 10;

private:
    friend class RenaiSingleton<RenaiModels>;
    RenaiModels();
};
