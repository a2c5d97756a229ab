// The runtime's names, for a header that only passes its objects, components, registry or
// JSON documents by reference (ids.hpp adds the ids and the references kept across frames).
#pragma once

namespace candy {

class World;
class GameObject;
class Component;
class ComponentRegistry;
class Services;
class AssetSource;
class JsonDoc;
class JsonFields;
struct Vec2;
struct Vec3;
struct Color;
struct Affine;

}  // namespace candy
