#pragma once

// A 2-D affine transform: nine floats m0..m8 in row-major order, translation in m2 and m5, the
// last row (0, 0, 1).
struct _QNMatrix3 {
    float m[9];
};

_QNMatrix3 MakeIdentityMatrix();
_QNMatrix3 MakeTranslationMatrix(float tx, float ty);
_QNMatrix3 MakeScaleMatrix(float sx, float sy);
_QNMatrix3 MakeRotationMatrix(float degrees);
// a × b.
_QNMatrix3 MultiplyMatrices(const _QNMatrix3& a, const _QNMatrix3& b);
void TransformPoint(const _QNMatrix3& matrix, float x, float y, float& outX, float& outY);
