#pragma once
// A scene object.
