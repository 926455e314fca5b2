#pragma once

// The vertex of every textured or coloured draw. Colours are premultiplied by alpha.
struct _QNVertex
{
    float x, y;    // logical screen position
    float u, v;    // texture coordinate
    float r, g, b, a;
    float mu, mv;  // mask texture coordinate
};

static_assert(sizeof(_QNVertex) == 10 * sizeof(float), "_QNVertex is ten packed floats");

// Attribute offsets, in floats, inside one vertex record.
enum _QNVertexOffset
{
    kVertexPosition = 0,
    kVertexTexCoord = 2,
    kVertexColor = 4,
    kVertexMaskCoord = 8,
};
