// SceneBounds: the box that a posed scene's vertices fill, in double precision, optionally seen
// turned; the demo's fitted view and the viewer's framing measure scenes with it. It poses
// nothing itself (the caller runs Animate first) and draws nothing.
#pragma once

class CMeshFrame;

// The box of every vertex of every mesh as posed now, each position p taken to
// second (first p - centre): first turns the scene (upright, say), centre is subtracted, second
// turns the result (the camera's rotation about the orbit centre). Null first, centre or second
// leave that step out. Coordinates that are not numbers are passed over where a number is at
// hand. False for a scene without vertices (lo and hi then untouched).
bool SceneBounds(const CMeshFrame& scene, const double (*first)[3], const double* centre,
                 const double (*second)[3], double lo[3], double hi[3]);
