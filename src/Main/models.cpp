/*
 * Holds the fixed vertex data of the particle meshes and builds one RenaiModel from each. A single
 * table ties a model member to its vertices, vertex count, picture name and primitive, and Init,
 * Cleanup and GetModel all work through it, so a new mesh needs a row there as well as a member.
 * The members and GetModel give null until Init has filled them, and again after Cleanup.
 */
#include "Main/models.h"

#include <new>

#include "Main/logger.h"

namespace {

// The square models: half size P, facing the viewer.
#define RENAI_SQUARE_MODEL(P)                                              \
    {                                                                      \
        {1, 1, 0, 0, 1, (P), (P), 0}, {0, 1, 0, 0, 1, -(P), (P), 0},       \
            {1, 0, 0, 0, 1, (P), -(P), 0}, {0, 0, 0, 0, 1, -(P), -(P), 0}, \
    }

// One row of the model table. The pointer to member lets one loop fill, delete or look up the
// fields of the RenaiModels object it runs on.
struct ModelEntry
{
    RenaiModel* RenaiModels::*member;
    const RenaiParticleVertex* vertices;
    int count;
    const char* picture;
    long primitive;
};

}  // namespace

const float RenaiModels::theSakuraPetalPSize = 0.2f;
const float RenaiModels::theWispPSize = 0.1f;
const float RenaiModels::theGreenLeafPSize = 0.5f;
const float RenaiModels::theLeafPSize = 0.5f;
const float RenaiModels::theSnowflakePSize = 0.5f;
const float RenaiModels::theHeartPSize = 0.5f;
const float RenaiModels::thePaperPSize = 0.5f;
const float RenaiModels::theSparkPSize = 0.5f;
const float RenaiModels::theMojaPSize = 0.3f;
const float RenaiModels::theDustCloudPSize = 0.5f;

// A fan around the centre with the rim pushed back.
const RenaiParticleVertex RenaiModels::theSakuraPetalVertices[8] = {
    {0.5f, 0.5f, 0, 0, 1, 0.0f, 0.0f, 0.0f},       {0.3f, 0.0f, 0, 0, 1, -0.114f, 0.29f, -0.05f},
    {0.16f, 0.5f, 0, 0, 1, -0.2f, 0.0f, -0.05f},   {0.3f, 1.0f, 0, 0, 1, -0.114f, -0.29f, -0.05f},
    {0.6f, 1.0f, 0, 0, 1, 0.114f, -0.29f, -0.05f}, {0.84f, 0.5f, 0, 0, 1, 0.2f, 0.0f, -0.05f},
    {0.6f, 0.0f, 0, 0, 1, 0.114f, 0.29f, -0.05f},  {0.3f, 0.0f, 0, 0, 1, -0.114f, 0.29f, -0.05f},
};
// Four corners in strip order, two triangles sharing a diagonal: 0.1 puts them at 0.1 and -0.1 on
// both axes, a square 0.2 wide.
const RenaiParticleVertex RenaiModels::theWispVertices[4] = RENAI_SQUARE_MODEL(0.1f);
// A square folded along its middle line, the outer edges raised toward the viewer.
const RenaiParticleVertex RenaiModels::theGreenLeafVertices[6] = {
    {1.0f, 1.0f, 0, 0, 1, 0.5f, 0.25f, 0.1f},  {1.0f, 0.0f, 0, 0, 1, -0.5f, 0.25f, 0.1f},
    {0.5f, 1.0f, 0, 0, 1, 0.5f, 0.0f, 0.0f},   {0.5f, 0.0f, 0, 0, 1, -0.5f, 0.0f, 0.0f},
    {0.0f, 1.0f, 0, 0, 1, 0.5f, -0.25f, 0.1f}, {0.0f, 0.0f, 0, 0, 1, -0.5f, -0.25f, 0.1f},
};
const RenaiParticleVertex RenaiModels::theLeafVertices[4] = RENAI_SQUARE_MODEL(0.5f);
const RenaiParticleVertex RenaiModels::theSnowflakeVertices[4] = RENAI_SQUARE_MODEL(0.5f);
const RenaiParticleVertex RenaiModels::theHeartVertices[4] = RENAI_SQUARE_MODEL(0.5f);
const RenaiParticleVertex RenaiModels::thePaperVertices[4] = RENAI_SQUARE_MODEL(0.5f);
const RenaiParticleVertex RenaiModels::theSparkVertices[4] = RENAI_SQUARE_MODEL(0.5f);
const RenaiParticleVertex RenaiModels::theMojaVertices[4] = RENAI_SQUARE_MODEL(0.3f);
const RenaiParticleVertex RenaiModels::theDustCloudVertices[4] = RENAI_SQUARE_MODEL(0.5f);

#undef RENAI_SQUARE_MODEL

namespace {

// Row order is GetModel's index order. Each count must equal its array's length, and the primitive
// must suit the vertex order: the petal is a fan whose eighth vertex repeats the second to close
// the rim, giving 6 triangles, while the green leaf's 6 vertices form a strip of 4. A row short of
// theModelCount would be zero-filled, with no member to store into.
const ModelEntry theModelTable[RenaiModels::theModelCount] = {
    {&RenaiModels::myPetal, RenaiModels::theSakuraPetalVertices, 8, "PETAL_PNG", GL_TRIANGLE_FAN},
    {&RenaiModels::myWisp, RenaiModels::theWispVertices, 4, "WISP_PNG", GL_TRIANGLE_STRIP},
    {&RenaiModels::myGreenLeaf, RenaiModels::theGreenLeafVertices, 6, "GREENLEAF_PNG",
     GL_TRIANGLE_STRIP},
    {&RenaiModels::myLeaf, RenaiModels::theLeafVertices, 4, "LEAF_PNG", GL_TRIANGLE_STRIP},
    {&RenaiModels::mySnowflake, RenaiModels::theSnowflakeVertices, 4, "SNOWFLAKE_PNG",
     GL_TRIANGLE_STRIP},
    {&RenaiModels::myHeart, RenaiModels::theHeartVertices, 4, "HEART_PNG", GL_TRIANGLE_STRIP},
    {&RenaiModels::myPaper, RenaiModels::thePaperVertices, 4, "PAPER_PNG", GL_TRIANGLE_STRIP},
    {&RenaiModels::mySparkle, RenaiModels::theSparkVertices, 4, "SPARKLE_PNG", GL_TRIANGLE_STRIP},
    {&RenaiModels::myMoja, RenaiModels::theMojaVertices, 4, "MOJA_PNG", GL_TRIANGLE_STRIP},
    {&RenaiModels::myDustCloud, RenaiModels::theDustCloudVertices, 4, "DUSTCLOUD_PNG",
     GL_TRIANGLE_STRIP},
};

}  // namespace

RenaiModels::RenaiModels()
{
    RegisterDestructor(10);
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "RenaiModels initialized.");
}

RenaiModels::~RenaiModels()
{
    Cleanup();
    RenaiLogger::GetSingleton()->Write(RENAI_LOG_INFO, "RenaiModels deinitialized.");
}

int RenaiModels::Init()
{
    // Frees the models of an earlier call, so a second Init does not leak them; pointers taken
    // before it are then stale.
    Cleanup();
    for (const ModelEntry& e : theModelTable)
    {
        RenaiModel* model =
            new (std::nothrow) RenaiModel(e.vertices, e.count, e.picture, e.primitive);
        if (model == nullptr)
        {
            // The models made so far stay in their members and the rest stay null, which Cleanup
            // copes with.
            return -1;
        }
        this->*e.member = model;
    }
    return 0;
}

void RenaiModels::Cleanup()
{
    for (const ModelEntry& e : theModelTable)
    {
        delete (this->*e.member);
        // Keeps a later Cleanup, such as the destructor's, from deleting the same model twice.
        this->*e.member = nullptr;
    }
}

RenaiModel* RenaiModels::GetModel(int index) const
{
    if (index < 0 || index >= theModelCount)
    {
        return nullptr;
    }
    // Index 2, for example, reads myGreenLeaf, which is still null if Init has not built it.
    return this->*theModelTable[index].member;
}
