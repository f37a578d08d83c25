// A particle mesh: one fixed vertex table drawn as a fan or strip with one texture made from a
// picture of the main resource datafile. Owns its texture and arrays; lives inside one context.
#pragma once

#include <GL/gl.h>

struct RenaiParticleVertex
{
    float s, t;
    float nx, ny, nz;
    float x, y, z;
};

class RenaiModel
{
public:
    RenaiModel(const RenaiParticleVertex* vertices, int count, const char* picture, long primitive);
    RenaiModel(const RenaiModel&) = delete;
    RenaiModel& operator=(const RenaiModel&) = delete;
    virtual ~RenaiModel();
    // Colour, lighting and the model-view matrix are the caller's.
    virtual void Draw();

    GLuint GetTexture() const { return myTexture; }
    long GetPrimitive() const { return myPrimitive; }
    int GetVertexCount() const { return myVertexCount; }
    const float* GetPositions() const { return myPositions; }
    const float* GetTexCoords() const { return myTexCoords; }
    const float* GetNormals() const { return myNormals; }
    // Of the sphere around the origin that holds every vertex, whatever the rotation.
    float GetRadius() const { return myRadius; }

private:
    GLuint myTexture = 0;  // owned
    long myPrimitive;
    int myVertexCount;
    float* myPositions = nullptr;  // owned, 3 per vertex
    float* myTexCoords = nullptr;  // owned, 2 per vertex
    float* myNormals = nullptr;    // owned, 3 per vertex
    float myRadius = 0.0f;
};
