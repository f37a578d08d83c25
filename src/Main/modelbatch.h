// Many copies of one particle model in one draw: each copy is moved and turned as a particle is,
// its vertices transformed here rather than by the model-view matrix, so the driver sees one
// drawing state for a whole group instead of one per particle. Each copy keeps the model's own
// primitive (fan or strip). Lives inside one context, like the model.
#pragma once

#include <GL/gl.h>

#include <vector>

#include "Particles/vec3.h"

class RenaiModel;

class RenaiModelBatch
{
public:
    // Starts an empty batch of the model (not owned; it must outlive the batch's Draw).
    void Begin(const RenaiModel& model);
    // A copy at `at`, turned by `degrees` about `axis` as glRotatef turns it (no turn when the
    // axis has no length), drawn in `colour` (red, green, blue, alpha).
    void Add(const rpart::Vec3& at, float degrees, const rpart::Vec3& axis,
             const GLfloat colour[4]);
    // Draws the copies in the order added, with the model's texture and the current matrices and
    // lighting; the client arrays it uses are off again after.
    void Draw();

private:
    const RenaiModel* myModel = nullptr;  // not owned
    std::vector<GLfloat> myPositions;     // 3 per vertex
    std::vector<GLfloat> myNormals;       // 3 per vertex
    std::vector<GLfloat> myTexCoords;     // 2 per vertex
    std::vector<GLfloat> myColours;       // 4 per vertex
    std::vector<GLint> myFirsts;          // each copy's first vertex
    std::vector<GLsizei> myCounts;        // each copy's vertex count
};
