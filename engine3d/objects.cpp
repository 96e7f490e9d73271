#include "engine3d/objects.h"

#include "platform/fatal.h"
#include "shell/memory.h"

Object3D* objectTable[maxObjects];
int32_t objectCount;

namespace {
template <typename T>
T* take(int32_t count, size_t bytesEach, const char* what) {
    return static_cast<T*>(allocMemory(static_cast<size_t>(count) * bytesEach, what));
}
}

Object3D* createObject(int32_t vertexCount, int32_t faceCount, int32_t flags) {
    // A scene that forgets to reset objectCount, or a bad count, stops with a
    // message.
    if (objectCount < 0 || objectCount >= maxObjects)
        fatalError("3D object table full: %d objects (at most %d)", objectCount, maxObjects);
    if (vertexCount < 0 || faceCount < 0)
        fatalError("3D object with %d vertices and %d faces", vertexCount, faceCount);
    auto* object = static_cast<Object3D*>(allocMemory(sizeof(Object3D), "a 3D object"));
    object->texCoords = take<uint16_t[2]>(vertexCount, 4, "3D object texture coordinates");
    // Faithful: 4 bytes per vertex for 2-byte levels, as the PC allocated them.
    object->vertexShade =
        (flags & FLAG_VERTEX_SHADE) ? take<uint16_t>(vertexCount, 4, "3D object vertex shades") : nullptr;
    object->vertices = take<int16_t[3]>(vertexCount, 12, "3D object vertices");
    object->viewVertices = take<int32_t[3]>(vertexCount, 12, "3D object view vertices");
    object->vertexNormals = take<int32_t[3]>(vertexCount, 12, "3D object vertex normals");
    object->viewNormals = take<int32_t[3]>(vertexCount, 12, "3D object view normals");
    object->faces = take<uint16_t[3]>(faceCount, 6, "3D object faces");
    object->faceNormals = take<int32_t[3]>(faceCount, 12, "3D object face normals");
    matIdentity(object->matrix);
    matIdentity(object->rotationMatrix);
    for (int i = 0; i < 3; i++) object->position[i] = object->rotation[i] = 0.0f;
    object->vertexCount = vertexCount;
    object->faceCount = faceCount;
    object->flags = flags;
    objectTable[objectCount++] = object;
    return object;
}
