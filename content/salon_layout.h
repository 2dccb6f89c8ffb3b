// Where things are in the salon. World units, degrees; the seated customer faces the
// camera (yaw 180) and the cameras look along +z. The customer's model space has the
// face on +z and its right side on +x.
//
// The numbers are tied to the game's own: the tool clamp box (x in [-2.5, -1.5], y in
// [2.5, 3.5]) must hold the seated head, the rack's rest height is y = 2.675, and a
// pointer drag moves a tool 1/3000 unit per pixel (drag::kPixelsPerUnit), so targets
// sit within a few strokes of the tools' working places.
#pragma once

#include "game/tools/pointer_drag.h"
#include "platform/assets/image.h"
#include "platform/core/math.h"

namespace content::layout {

inline constexpr eng::Vec3 kSeat{-2.05f, 0.545f, -1.487f};
inline constexpr eng::Vec3 kStart{-3.6f, 0.545f, -2.1f};  // walks in along +x, then backs into the chair
inline constexpr float kStartYaw = 90;
inline constexpr float kHeadHeight = 2.24f;  // head centre above the model's origin (as the models have it)
// The customers' heads are made at this fraction of their first size (the art's HEAD_SIZE):
// what is laid on a face (dust, strips) is drawn to it, while the rules' distances stay.
inline constexpr float kFaceSize = 0.76f;

// A drag moves a tool 1/drag::kPixelsPerUnit unit per pointer pixel, so the cameras a
// tool is dragged under show one unit as that many pixels at the tool's depth: the tool
// stays under the finger. A narrow lens seen from afar keeps a tool level with the skin
// and the point behind it on the same pixel across the whole view.
inline constexpr float kWorkFieldOfView = 10;  // vertical degrees at the 9:16 reference
// How far in front of its targets a tool works (units): close enough to be drawn where
// it acts, clear of the skin.
inline constexpr float kToolClearance = 0.012f;
// Where tools wait on the tray when not in use (outside every close-up).
inline constexpr eng::Vec3 kTray{-1.05f, 2.2f, -1.9f};

// The rack slides in level with the piercing tools, its bar under the chin (its pieces
// hang from kRackHooksBelow under the rack's node); one customer's rack stops 0.04 higher,
// and a piece sent back raises it to y = 2.675, so it waits a little lower than that.
inline constexpr eng::Vec3 kRackHidden{-0.7f, 2.645f, -1.91f};
inline constexpr eng::Vec3 kRackPosition{-2.05f, 2.645f, -1.91f};
inline constexpr float kRackHooksBelow = 0.105f;
inline constexpr float kRackHookSpacing = 0.045f;  // six hooks across the face close-up
inline constexpr float kRackPiecesReach = 0.21f;   // the rack's node down to its pieces' lowest tip

inline constexpr int kCustomers = 6;
inline constexpr int kBeardedCustomer = 3;  // the only one offered the clipper

// The models (assets/customers) carry each customer's shape; these are the names the
// post shows and the colours a picture of the customer is drawn in.
struct CustomerLook {
  const char* name;  // shown on the post
  eng::Color skin, hair, shirt;
};

inline constexpr CustomerLook kCustomerLooks[kCustomers] = {
    {"Emma Rose", {0.96f, 0.80f, 0.69f, 1}, {0.35f, 0.20f, 0.10f, 1}, {0.85f, 0.30f, 0.45f, 1}},
    {"Sofia Lane", {0.78f, 0.57f, 0.44f, 1}, {0.10f, 0.08f, 0.07f, 1}, {0.30f, 0.60f, 0.80f, 1}},
    {"Mia Chen", {0.93f, 0.76f, 0.62f, 1}, {0.05f, 0.05f, 0.06f, 1}, {0.55f, 0.75f, 0.35f, 1}},
    {"Jack Miller", {0.90f, 0.72f, 0.58f, 1}, {0.45f, 0.30f, 0.15f, 1}, {0.25f, 0.30f, 0.55f, 1}},
    {"Omar Haddad", {0.62f, 0.44f, 0.32f, 1}, {0.08f, 0.06f, 0.05f, 1}, {0.80f, 0.55f, 0.20f, 1}},
    {"Leo Santos", {0.84f, 0.64f, 0.50f, 1}, {0.20f, 0.12f, 0.08f, 1}, {0.35f, 0.35f, 0.38f, 1}},
};

// Screen layout (pixels, origin bottom left) of the 1080 x 1920 portrait reference.
inline constexpr eng::Vec2 kScreen{1080, 1920};
inline constexpr eng::Vec2 kStartButton{540, 390};
inline constexpr eng::Vec2 kHintPanel{540, 1672};    // just below a top banner
inline constexpr eng::Vec2 kStrokeMeter{540, 1560};  // just below the hint panel
inline constexpr eng::Vec2 kStrokeMeterSize{560, 44};
inline constexpr eng::Vec2 kRestartButton{540, 165};
inline constexpr eng::Vec2 kPostShareButton{876, 520};  // beside the reaction bar, 24 apart
inline constexpr eng::Vec2 kAlertToast{540, 1470};
inline constexpr eng::Vec2 kAlertToastSize{840, 114};
// The post's reactions: the area over the photo, the height they rise to, the bar.
inline constexpr eng::Vec2 kReactionArea{540, 1045};
inline constexpr eng::Vec2 kReactionAreaSize{720, 600};
inline constexpr float kReactionTop = 1470;
// Four 144-wide reactions and the 180-wide Share, 24 apart, centred as one row.
inline constexpr eng::Vec2 kReactionBar{186, 520};
inline constexpr float kReactionStep = 168;
// The main menu: play in the middle, sound and share below it, then the three links,
// all clear of the start button.
inline constexpr eng::Vec2 kMenuPlay{540, 930};
inline constexpr eng::Vec2 kMenuSound{293, 705};
inline constexpr eng::Vec2 kMenuShare{788, 705};
inline constexpr eng::Vec2 kMenuRate{195, 555};
inline constexpr eng::Vec2 kMenuLike{540, 555};
inline constexpr eng::Vec2 kMenuRemoveAds{885, 555};

}  // namespace content::layout
