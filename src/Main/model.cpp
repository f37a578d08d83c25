/*
 * Turns a table of interleaved vertices and a named picture into a drawable mesh. The constructor
 * uploads the picture as a texture and splits the table into separate position, texture coordinate
 * and normal arrays, which Draw hands to GL from client memory. Construction, drawing and
 * destruction all make GL calls, so each needs the same context, or one sharing its textures, to
 * be current.
 */
#include "Main/model.h"

#include "Datafile/datafile.h"
#include "Main/graphicscaps.h"
#include "Main/logger.h"
#include "Utilities/assertion.h"

#include <algorithm>
#include <cmath>

RenaiModel::RenaiModel(const RenaiParticleVertex* vertices, int count, const char* picture,
                       long primitive)
    : myPrimitive(primitive), myVertexCount(count)
{
    DfBitmap dfbImage = DfFindBitmap(picture);
    RENAI_ASSERT(dfbImage);

    glGenTextures(1, &myTexture);
    glBindTexture(GL_TEXTURE_2D, myTexture);
    // Rows are read with no padding between them. With GL's default alignment of 4, a 24-bit
    // picture 5 pixels wide would be read in steps of 16 bytes instead of 15 and come out slanted.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL_CLAMP with linear filtering can blend the border colour into the edges, so without edge
    // clamping the nearest texel is used. Neither branch picks a mipmap filter, as only level 0 is
    // uploaded.
    if (RenaiGraphicsCaps::GetSingleton()->myTextureEdgeClamp)
    {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    else
    {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    }

    // The pixel bytes are red, green, blue (and alpha): the format follows the depth, so a
    // 24-bit picture is not read past its end.
    const int depth = DfBitmapGetDepth(dfbImage);
    if (depth == 3 || depth == 4)
    {
        const GLenum format = depth == 4 ? GL_RGBA : GL_RGB;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, DfBitmapGetWidth(dfbImage),
                     DfBitmapGetHeight(dfbImage), 0, format, GL_UNSIGNED_BYTE,
                     DfBitmapGetData(dfbImage));
    }
    else
    {
        RenaiLogger::GetSingleton()->Write(
            RENAI_LOG_WARNING, "Particle picture %s has %d bytes per pixel; not uploaded.", picture,
            depth);
    }

    // A count of zero or less gives empty arrays and a radius of 0.
    const int n = count > 0 ? count : 0;
    myPositions = new float[3 * n];
    myTexCoords = new float[2 * n];
    myNormals = new float[3 * n];
    for (int i = 0; i < n; ++i)
    {
        const RenaiParticleVertex& v = vertices[i];
        myTexCoords[2 * i] = v.s;
        myTexCoords[2 * i + 1] = v.t;
        myNormals[3 * i] = v.nx;
        myNormals[3 * i + 1] = v.ny;
        myNormals[3 * i + 2] = v.nz;
        myPositions[3 * i] = v.x;
        myPositions[3 * i + 1] = v.y;
        myPositions[3 * i + 2] = v.z;
        // The farthest vertex decides: one at (3, 4, 0) gives a radius of at least 5.
        myRadius = std::max(myRadius, std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
    }
}

RenaiModel::~RenaiModel()
{
    myVertexCount = 0;
    delete[] myPositions;
    delete[] myTexCoords;
    delete[] myNormals;
    glDeleteTextures(1, &myTexture);
}

void RenaiModel::Draw()
{
    glBindTexture(GL_TEXTURE_2D, myTexture);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, myPositions);
    glTexCoordPointer(2, GL_FLOAT, 0, myTexCoords);
    glNormalPointer(GL_FLOAT, 0, myNormals);
    glDrawArrays(static_cast<GLenum>(myPrimitive), 0, myVertexCount);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
}
