/*
 * Turns numbers from the game state and the settings into image file names and puts those images
 * on the current screen's controls. Most functions format a name and pass it to SetControlImage,
 * which fetches the texture, finds the bitmap control by name and replaces its image if it
 * differs. The volume dots share two textures fetched once, and the music folder is set as text.
 * Values are read anew on each call; ShowMoves also records the count it has shown in the screen
 * state.
 */
#include "game/screens/counters.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "engine/services/engine_services.h"
#include "game/state/application.h"
#include "game/rules/collection.h"
#include "game/screens/control_names.h"
#include "game/screens/screen_controls.h"
#include "game/screens/screens.h"
#include "game/screens/title_image.h"
#include "game/widgets/display_widgets.h"
#include "kv/IImage.h"
#include "kv/Ref.h"

namespace kv::game {

namespace {

// Digit images exist for 0 to 9 only.
constexpr uint32_t LARGEST_DIGIT = 9;

// The cast relies on FindControl being asked for the bitmap kind. The result can be null, which
// SetImage accepts.
CBitmapWidget* FindBitmap(SScreenState& screens, const char* name)
{
    return static_cast<CBitmapWidget*>(FindControl(screens, name, CONTROL_BITMAP));
}

// Images are compared by pointer, so a control that already has this one is left untouched. A null
// image is passed on and empties the control.
void SetImage(CBitmapWidget* control, IImage* image)
{
    if (control && control->GetImage() != image)
        control->SetImage(image);
}

// Null without engine services, which empties the control in the same way as a missing file.
IImage* Texture(const char* fileName)
{
    CEngineServices* services = Application().engineServices.Get();
    return services ? services->GetTexture(fileName) : nullptr;
}

// A digit above 9 is drawn as 9, so the name always refers to one of the ten digit images; 7 gives
// "Bitmaps/Gui/7_green.png".
void SetDigit(CGame& game, const char* controlName, uint32_t digit)
{
    char file[32];
    snprintf(file, sizeof(file), "Bitmaps/Gui/%u_green.png", unsigned(digit > LARGEST_DIGIT ? LARGEST_DIGIT : digit));
    SetControlImage(game, controlName, file);
}

// One red dot for each full 25 of volume: 24 lights none, 100 lights four, 250 and above light all
// ten. The array reference makes the compiler reject a list of another length.
void ShowDots(CGame& game, const char* const (&dots)[VOLUME_DOT_COUNT], int32_t volume, IImage* red, IImage* blue)
{
    const int32_t redCount = volume / 25;
    for (int32_t i = 0; i < VOLUME_DOT_COUNT; ++i)
        SetImage(FindBitmap(game.screens, dots[i]), i < redCount ? red : blue);
}

// Null for an index past the end of the list, so callers need no range check of their own.
const CollectionEntry* Entry(const SBoardState& board, uint32_t index)
{
    if (index >= board.collectionList.GetCount())
        return nullptr;
    return board.collectionList.At(index);
}

} // namespace

// The reference is held until the control has been given the image.
void SetControlImage(CGame& game, const char* controlName, const char* imageFile)
{
    const CRef<IImage> image(Texture(imageFile));
    SetImage(FindBitmap(game.screens, controlName), image.Get());
}

void ShowMoves(CGame& game)
{
    const uint32_t moveCount = game.board.moveHistory.GetCount();
    // This copy is capped and used up digit by digit; moveCount keeps the real value for the
    // record at the end.
    uint32_t n = moveCount;
    int32_t digits = 1;
    uint32_t divisor = 1;
    // Below 10 the defaults stay, so zero moves still show a single 0.
    if (n >= 1000) {
        digits = 4;
        divisor = 1000;
    } else if (n >= 100) {
        digits = 3;
        divisor = 100;
    } else if (n >= 10) {
        digits = 2;
        divisor = 10;
    }
    // From 10000 moves on the leading digit would be ten or more; the four
    // controls then show 9999.
    if (n > 9999)
        n = 9999;
    int32_t i = 0;
    // With 507 moves the divisor starts at 100: 5 goes to MOVE_0 and leaves 7, then 0 to MOVE_1
    // and 7 to MOVE_2. The divisor becomes 0 after the last digit, when the loop is already over.
    for (; i < digits; ++i) {
        const uint32_t digit = n / divisor;
        n -= digit * divisor;
        SetDigit(game, controls::MOVE_DIGITS[i], digit);
        SetVisible(FindBitmap(game.screens, controls::MOVE_DIGITS[i]), true);
        divisor /= 10;
    }
    // Goes on from the first unused control, so a drop from 10 moves to 9 hides the old second
    // digit.
    for (; i < MOVE_DIGIT_COUNT; ++i)
        SetVisible(FindBitmap(game.screens, controls::MOVE_DIGITS[i]), false);
    // Stores the uncapped count, so counts beyond 9999 still differ from each other here.
    game.screens.lastShownMoveCount = moveCount;
}

void ShowTime(CGame& game)
{
    // A negative time counts as zero, and so does NaN, because its comparison is false.
    const float playSeconds = game.playSeconds > 0 ? game.playSeconds : 0;
    // The count of whole seconds is 32 bits wide; a longer time shows as
    // its largest value rather than wrapping.
    const uint32_t seconds = playSeconds < 4.0e9f ? uint32_t(std::floor(playSeconds)) : 4000000000u;
    const uint32_t totalMinutes = seconds / 60;
    char text[32];
    snprintf(text, sizeof(text), "%02u:%02u:%02u", unsigned(totalMinutes / 60), unsigned(totalMinutes % 60),
             unsigned(seconds % 60));
    const size_t length = strlen(text);
    // Skips leading zeros and colons, but at most four characters, so m:ss remains. 65 seconds are
    // "00:01:05" and show as 1:05; zero seconds would skip all eight and show as 0:00; 3605
    // seconds show as 1:00:05.
    size_t start = strspn(text, "0:");
    if (start > 4)
        start = 4;
    // From 100 hours on the text is longer than the controls: what has no
    // control is not shown.
    for (size_t k = 0; start + k < length && k < size_t(TIME_CHARACTER_COUNT); ++k) {
        // Characters fill the controls from TIME_0 on, whatever was skipped, so a short time
        // starts at the same place as a long one.
        const char character = text[start + k];
        const char* name = controls::TIME_CHARACTERS[k];
        char file[32];
        if (character == ':')
            snprintf(file, sizeof(file), "Bitmaps/Gui/Colon_green.png");
        else
            snprintf(file, sizeof(file), "Bitmaps/Gui/%c_green.png", character);
        SetControlImage(game, name, file);
        SetVisible(FindBitmap(game.screens, name), true);
    }
}

void ShowLevelNumbers(CGame& game, uint32_t first, uint32_t second)
{
    // Numbers of 100 and above show 99: two controls hold two digits.
    if (first > 99)
        first = 99;
    if (second > 99)
        second = 99;
    // Leading zeros are kept, unlike in the move counter: 7 and 12 give the digits 0, 7, 1, 2.
    SetDigit(game, controls::LEVEL_DIGITS[0], first / 10);
    SetDigit(game, controls::LEVEL_DIGITS[1], first % 10);
    SetDigit(game, controls::LEVEL_DIGITS[2], second / 10);
    SetDigit(game, controls::LEVEL_DIGITS[3], second % 10);
}

void ShowDifficulty(CGame& game)
{
    static const char* const WORDS[] = {"Easy", "Normal", "Hard"};
    // Without a collection, or with a difficulty that has no word, the picture shown before stays.
    const Collection* collection = game.board.collection;
    if (!collection || collection->difficulty >= std::size(WORDS))
        return;
    char file[32];
    snprintf(file, sizeof(file), "Bitmaps/Gui/%s.png", WORDS[collection->difficulty]);
    SetControlImage(game, controls::COLL_DIFF, file);
}

void ShowCollectionName(CGame& game, uint32_t index)
{
    const CollectionEntry* entry = Entry(game.board, index);
    if (!entry || !entry->title)
        return;
    // A title too long for a file name leaves the image as it is.
    char file[TITLE_IMAGE_NAME_SIZE];
    // snprintf returns the length the whole name needs, so a result of the buffer's size or more
    // means it was cut off; a negative one is an error.
    const int written = snprintf(file, sizeof(file), "%s%s%s", TITLE_IMAGE_FOLDER, entry->title, TITLE_IMAGE_EXTENSION);
    if (written < 0 || size_t(written) >= sizeof(file))
        return;
    SetControlImage(game, controls::COLL_NAME, file);
}

void UpdateLevelSelect(CGame& game)
{
    ShowCollectionName(game, game.board.collectionIndex);
    ShowDifficulty(game);
    const Collection* collection = game.board.collection;
    const uint32_t levelCount = collection ? collection->levels.GetCount() : 0;
    // The level index counts from zero and is shown from one; without a collection the count shows
    // as 00.
    ShowLevelNumbers(game, game.board.levelIndex + 1, levelCount);
    // The comparison with unlockedCount includes equality: at 3, the indices 0 to 3 can be played,
    // which is one level more than the count.
    const CollectionEntry* entry = Entry(game.board, game.board.collectionIndex);
    // A level the collection does not hold is never offered.
    if (entry && game.board.levelIndex < levelCount && game.board.levelIndex <= entry->unlockedCount) {
        // Both branches set both controls, so the choice does not depend on what an earlier call
        // left visible.
        HideControl(game.screens, controls::LEVEL_FREED);
        ShowControl(game.screens, controls::PLAY);
    } else {
        ShowControl(game.screens, controls::LEVEL_FREED);
        HideControl(game.screens, controls::PLAY);
    }
}

void ShowVolumes(CGame& game)
{
    // Each texture is fetched once for all twenty dots and held until both rows are set.
    const CRef<IImage> red(Texture("Bitmaps/Gui/Red_dot.png"));
    const CRef<IImage> blue(Texture("Bitmaps/Gui/Blue_dot.png"));
    const SSettings& settings = Application().settings;
    ShowDots(game, controls::SFX_DOTS, settings.effectVolume, red.Get(), blue.Get());
    ShowDots(game, controls::MUS_DOTS, settings.musicVolume, red.Get(), blue.Get());
}

void ShowDisplayMode(CGame& game)
{
    const SSettings& settings = Application().settings;
    char file[32];
    // The width alone picks the picture, so modes that differ just in height look the same: 1024
    // gives "Bitmaps/Gui/1024.png".
    snprintf(file, sizeof(file), "Bitmaps/Gui/%d.png", int(settings.width));
    SetControlImage(game, controls::RESOLUTION, file);
    snprintf(file, sizeof(file), "Bitmaps/Gui/%dbit.png", int(settings.bitDepth));
    SetControlImage(game, controls::BITDEPTH, file);
}

void ShowMusicPath(SScreenState& screens)
{
    // A text control, not a bitmap; the kind asked for is what makes the cast valid.
    auto* control = static_cast<CStaticWidget*>(FindControl(screens, controls::MUSIC_PATH, CONTROL_STATIC));
    if (control)
        control->SetText(Application().settings.musicFolder);
}

} // namespace kv::game
