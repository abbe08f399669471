#pragma once
// The camera module's interface: include this for the camera rig.
//
//   GameObject& rigObject = world.CreateObject("CameraRig");
//   VirtualCamera& rig = rigObject.AddComponent<VirtualCamera>();
//   rig.follow = Ref<GameObject>(&target);
//   rig.InstallFramingStage<ScreenFraming>().screenY = 0.4f;
//   mainCameraObject.AddComponent<CameraBrain>();
//
// Every frame, after the updates, the brain on the main camera lets the live rig place itself
// (its framing stage keeps the follow target where the stage wants it on the screen) and then
// copies the rig's position and orthographic size into the camera.
#include "engine/camera/CameraBrain.h"
#include "engine/camera/FramingStage.h"
#include "engine/camera/ScreenFraming.h"
#include "engine/camera/VirtualCamera.h"
