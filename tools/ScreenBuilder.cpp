/*
 * Compiles one screen table into the bytes of a screen file, in two walks over the same tree. The
 * first walk gives each element an id and records its name; the second copies the descriptors and
 * swaps names for ids, so a neighbour or scroll bar may refer to an element that comes later. A
 * problem does not stop the second walk: the first one found is kept, and it is checked before any
 * bytes are written. Ids are looked up by element address, so the tables must not be moved or
 * changed while a build runs.
 */
#include "tools/ScreenBuilder.h"

#include <map>

namespace tools
{
namespace
{

using sample::ScreenElement;

// The widgets that take the focus and carry neighbours.
bool IsSelectable(int32_t type)
{
    using T = formats::UIType;
    return type == T::Button || type == T::StatsButton || type == T::TextBox ||
           type == T::SelectionBox || type == T::Slider || type == T::DragBox;
}

// One builder serves one Build. The maps are never reset, so a second run would record each name
// again and make unique names look ambiguous.
class ScreenFileBuilder
{
public:
    explicit ScreenFileBuilder(const sample::ScreenEntry& screen) : m_screen(screen) {}

    std::string Build(std::vector<uint8_t>& file)
    {
        // Emptied up front, so a failed build leaves no bytes of an earlier one.
        file.clear();
        if (m_screen.name.empty())
        {
            return "a screen without a name";
        }
        // Ids first, in tree order, so that names resolve to them.
        int32_t next = 1;
        Number(m_screen.elements, next);
        formats::UIScreenDesc desc;
        desc.version = formats::kUIScreenNewestVersion;
        desc.helpLabels = m_screen.helpLabels;
        for (const ScreenElement& element : m_screen.elements)
        {
            desc.elements.push_back(Convert(element, m_screen.elements));
        }
        if (!m_problem.empty())
        {
            return m_problem;
        }
        file = formats::UIScreenWriter::File(desc);
        return "";
    }

private:
    // Depth first, a parent before its children: a panel with two children, followed by a button,
    // gives 1, 2, 3 and 4.
    void Number(const std::vector<ScreenElement>& elements, int32_t& next)
    {
        for (const ScreenElement& element : elements)
        {
            m_ids[&element] = next++;
            // Repeated names are all kept, so that Resolve can tell a unique name from an
            // ambiguous one.
            m_byName.emplace(element.element.name, &element);
            Number(element.children, next);
        }
    }

    // The id of the element named, among `siblings` first.
    int32_t Resolve(const std::string& name, const std::vector<ScreenElement>& siblings,
                    const std::string& from)
    {
        // No name means no link. Ids start at 1, so -1 cannot be mistaken for an element.
        if (name.empty())
        {
            return -1;
        }
        // A sibling wins even when the same name is used elsewhere in the screen; among siblings
        // the first match is taken.
        for (const ScreenElement& sibling : siblings)
        {
            if (sibling.element.name == name)
            {
                return m_ids[&sibling];
            }
        }
        const auto [first, last] = m_byName.equal_range(name);
        // The empty range is tested first, because std::next must not step past the end.
        if (first == last || std::next(first) != last)
        {
            Fail("'" + from + "' names '" + name + "', which is " +
                 (first == last ? "no element" : "not one element") + " of the screen");
            return -1;
        }
        return m_ids[first->second];
    }

    formats::UIElementDesc Convert(const ScreenElement& element,
                                   const std::vector<ScreenElement>& siblings)
    {
        formats::UIElementDesc out = element.element;
        out.id = m_ids[&element];
        const std::string& name = element.element.name;
        if (name.empty())
        {
            Fail("an element without a name");
        }
        if (IsSelectable(out.type))
        {
            out.selectable.left = Resolve(element.left, siblings, name);
            out.selectable.right = Resolve(element.right, siblings, name);
            out.selectable.up = Resolve(element.up, siblings, name);
            out.selectable.down = Resolve(element.down, siblings, name);
        }
        else if (!element.left.empty() || !element.right.empty() || !element.up.empty() ||
                 !element.down.empty())
        {
            Fail("'" + name + "' has neighbours but takes no focus");
        }
        else if (out.selectable.helpLabels != formats::NoUIHelpLabels())
        {
            Fail("'" + name + "' has help labels but takes no focus");
        }
        if (!element.scrollBar.empty())
        {
            if (out.type == formats::UIType::TouchItemList)
            {
                out.itemList.verticalBarId = Resolve(element.scrollBar, siblings, name);
            }
            else if (out.type == formats::UIType::ScrollPanel)
            {
                out.scrollPanel.verticalBarId = Resolve(element.scrollBar, siblings, name);
            }
            else
            {
                Fail("'" + name + "' names a scroll bar but scrolls nothing");
            }
        }
        // Scroll panels and grids are filled by game code, not by the file.
        const bool holds =
            out.type == formats::UIType::Panel || out.type == formats::UIType::SafeZonePanel;
        if (!element.children.empty() && !holds)
        {
            Fail("'" + name + "' has children but holds none");
        }
        // The nesting comes from the table's children, not from the copied descriptor. Each child
        // is converted with its own list as the siblings, which decides where its names are looked
        // up first.
        out.children.clear();
        for (const ScreenElement& child : element.children)
        {
            out.children.push_back(Convert(child, element.children));
        }
        return out;
    }

    void Fail(const std::string& problem)
    {
        // Later problems are dropped. Convert checks an element before its children, so the one
        // reported is the first in tree order.
        if (m_problem.empty())
        {
            m_problem = "screen " + m_screen.name + ": " + problem;
        }
    }

    const sample::ScreenEntry& m_screen;
    std::map<const ScreenElement*, int32_t> m_ids;
    std::multimap<std::string, const ScreenElement*> m_byName;
    std::string m_problem;
};

} // namespace

std::string BuildScreenFile(const sample::ScreenEntry& screen, std::vector<uint8_t>& file)
{
    ScreenFileBuilder builder(screen);
    return builder.Build(file);
}

std::string ScreenPath(const std::string& name)
{
    return "DATA:UI\\Screens\\" + name + ".screen";
}

} // namespace tools
