// The batch's draw call comes from the GL library itself.
#define GL_GLEXT_PROTOTYPES
#include "Main/modelbatch.h"

#include <cmath>

#include "Main/model.h"

// Starts an empty batch. Only the model's address is kept, so the model must outlive the Add and
// Draw calls that follow. Clearing the vectors keeps their capacity for the next filling.
void RenaiModelBatch::Begin(const RenaiModel& model)
{
    myModel = &model;
    myPositions.clear();
    myNormals.clear();
    myTexCoords.clear();
    myColours.clear();
    myFirsts.clear();
    myCounts.clear();
}

// Appends one copy of the mesh, turned about its own origin and then moved to `at`. The work is
// done here on the CPU, so all copies can share one model-view matrix.
void RenaiModelBatch::Add(const rpart::Vec3& at, float degrees, const rpart::Vec3& axis,
                          const GLfloat colour[4])
{
    if (myModel == nullptr || myModel->GetVertexCount() <= 0)
        return;
    // glRotatef's matrix, rows of the 3 x 3 part.
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // An axis of length zero would divide by zero; such a copy keeps the identity matrix and is
    // only moved.
    if (degrees != 0.0f && length > 0.0f)
    {
        const float x = axis.x / length;
        const float y = axis.y / length;
        const float z = axis.z / length;
        const float radians = degrees * static_cast<float>(M_PI / 180.0);
        const float c = std::cos(radians);
        const float s = std::sin(radians);
        const float t = 1.0f - c;
        // For 90 degrees about z, c is 0 and s and t are 1, so the rows are (0, -1, 0), (1, 0, 0)
        // and (0, 0, 1), and the point (1, 0, 0) goes to (0, 1, 0).
        const float rows[3][3] = {{x * x * t + c, x * y * t - z * s, x * z * t + y * s},
                                  {y * x * t + z * s, y * y * t + c, y * z * t - x * s},
                                  {x * z * t - y * s, y * z * t + x * s, z * z * t + c}};
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                m[r][k] = rows[r][k];
    }
    const int count = myModel->GetVertexCount();
    const float* positions = myModel->GetPositions();
    const float* normals = myModel->GetNormals();
    const float* texCoords = myModel->GetTexCoords();
    // Counted in vertices, not floats, and taken before this copy is appended: with 4 vertices a
    // copy, the third finds 24 floats and starts at 8.
    myFirsts.push_back(static_cast<GLint>(myPositions.size() / 3));
    myCounts.push_back(count);
    const float offset[3] = {at.x, at.y, at.z};
    for (int v = 0; v < count; ++v)
    {
        const float* p = positions + 3 * v;
        const float* n = normals + 3 * v;
        for (int r = 0; r < 3; ++r)
        {
            myPositions.push_back(m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2] + offset[r]);
            // A turn's inverse transpose is the turn itself.
            myNormals.push_back(m[r][0] * n[0] + m[r][1] * n[1] + m[r][2] * n[2]);
        }
        myTexCoords.push_back(texCoords[2 * v]);
        myTexCoords.push_back(texCoords[2 * v + 1]);
        myColours.insert(myColours.end(), colour, colour + 4);
    }
}

void RenaiModelBatch::Draw()
{
    if (myModel == nullptr || myFirsts.empty())
        return;
    glBindTexture(GL_TEXTURE_2D, myModel->GetTexture());
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // The pointers are taken only now, since an Add may move the vectors' storage.
    glVertexPointer(3, GL_FLOAT, 0, myPositions.data());
    glTexCoordPointer(2, GL_FLOAT, 0, myTexCoords.data());
    glNormalPointer(GL_FLOAT, 0, myNormals.data());
    glColorPointer(4, GL_FLOAT, 0, myColours.data());
    // Each copy is a primitive of its own; a single glDrawArrays over everything would join one
    // strip or fan to the next.
    glMultiDrawArrays(static_cast<GLenum>(myModel->GetPrimitive()), myFirsts.data(),
                      myCounts.data(), static_cast<GLsizei>(myFirsts.size()));
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    // GL leaves the current colour undefined after drawing from a colour array, so later drawing
    // must set its own.
    glDisableClientState(GL_COLOR_ARRAY);
}
