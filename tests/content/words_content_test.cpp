// What a player reads is words, not the code's names: no label, caption or message in any scene
// runs two words together the way an object or type name does ("GoldenShovel").
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "content/content.h"
#include "platform/core/world.h"
#include "platform/ui/widgets.h"

namespace cb {
namespace {

// A word with a capital after a small letter ("GoldenShovel", "maxLives"); "x500" and "OK" pass.
bool LooksLikeACodeName(const std::string& word) {
    for (size_t i = 1; i < word.size(); ++i)
        if (std::islower(static_cast<unsigned char>(word[i - 1])) &&
            std::isupper(static_cast<unsigned char>(word[i])))
            return true;
    return false;
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool in_tag = false;
    for (char ch : text + " ") {
        if (ch == '<') in_tag = true;
        if (!in_tag && std::isalnum(static_cast<unsigned char>(ch))) {
            word += ch;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
        if (ch == '>') in_tag = false;
    }
    return words;
}

TEST(PlayerWords, TheCheckTellsCodeNamesFromWords) {
    for (const char* name : {"GoldenShovel", "maxLives", "DollCoin"}) EXPECT_TRUE(LooksLikeACodeName(name));
    for (const char* word : {"Golden", "OK", "x500", "TNT", "3D", "Caught"}) EXPECT_FALSE(LooksLikeACodeName(word));
    EXPECT_EQ(Words("<size=40>Golden shovel</size>"), (std::vector<std::string>{"Golden", "shovel"}));
}

TEST(PlayerWords, NoSceneShowsACodeName) {
    World world;
    RegisterContent(world);
    const std::vector<std::string> scenes = world.sceneNames();
    ASSERT_FALSE(scenes.empty());
    size_t seen = 0;
    for (const std::string& scene : scenes) {
        SCOPED_TRACE(scene);
        ASSERT_TRUE(world.LoadSceneNow(scene));
        world.Step(1.f / 60);
        for (SceneObject* o : world.objects()) {
            if (!o || o->destroyed()) continue;
            const Text* t = o->GetComponent<Text>();
            if (!t) continue;
            ++seen;
            for (const std::string& word : Words(t->text))
                EXPECT_FALSE(LooksLikeACodeName(word)) << o->Path() << " reads \"" << t->text << "\"";
        }
    }
    EXPECT_GT(seen, 100u) << "the scenes lost their texts: the check would pass vacuously";
}

}  // namespace
}  // namespace cb
