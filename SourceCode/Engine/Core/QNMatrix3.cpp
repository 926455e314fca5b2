/*
 * Builds affine matrices, chains them and applies them to points held as columns (x, y, 1).
 */
#include "QNMatrix3.h"

#include "QNMath.h"

#include <cmath>

_QNMatrix3 MakeIdentityMatrix()
{
    return {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
}

_QNMatrix3 MakeTranslationMatrix(float tx, float ty)
{
    return {{1, 0, tx, 0, 1, ty, 0, 0, 1}};
}

_QNMatrix3 MakeScaleMatrix(float sx, float sy)
{
    return {{sx, 0, 0, 0, sy, 0, 0, 0, 1}};
}

_QNMatrix3 MakeRotationMatrix(float degrees)
{
    const float radians = degrees * kQNPi / 180.0f;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return {{c, -s, 0, s, c, 0, 0, 0, 1}};
}

// The product applies b first, then a: translation (10, 0) times scale 2 sends (1, 1) to (12, 2),
// while the reverse order gives (22, 2).
_QNMatrix3 MultiplyMatrices(const _QNMatrix3& a, const _QNMatrix3& b)
{
    _QNMatrix3 r;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            r.m[row * 3 + col] = a.m[row * 3] * b.m[col] + a.m[row * 3 + 1] * b.m[3 + col] + a.m[row * 3 + 2] * b.m[6 + col];
    return r;
}

// x and y arrive by value, so outX and outY may be the caller's own input variables.
void TransformPoint(const _QNMatrix3& matrix, float x, float y, float& outX, float& outY)
{
    const float* m = matrix.m;
    outX = m[0] * x + m[1] * y + m[2];
    outY = m[3] * x + m[4] * y + m[5];
}
