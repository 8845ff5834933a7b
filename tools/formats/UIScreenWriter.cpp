/*
 * Turns a screen description into the bytes of a UI screen file at the version the description
 * names. File puts the magic before Body, Body writes the elements between the header and a
 * version-dependent tail, and Element writes one record, calling itself through WriteOwnRecord for
 * the children of panels. Each step appends to a ByteBuilder, so the order of the calls is the
 * file layout. The version is handed down unchanged, which keeps nested records in step with the
 * header. Values are not checked: declared counts and raw records go out as given.
 */
#include "formats/UIScreenWriter.h"

#include "formats/ByteBuilder.h"

namespace formats
{

namespace
{

// Element calls this for two or three sets in a row, with nothing between them that marks where
// one ends, so the fields must follow the version exactly.
void WriteSet(ByteBuilder& out, const UIAnimationSetDesc& set, int32_t version)
{
    out.F32(set.delay);
    if (version >= 27)
    {
        out.F32(set.pivotX).F32(set.pivotY);
    }
    if (version >= 18)
    {
        // A declared count of zero or more replaces the real one but not the names: a count of 5
        // over two presets writes 5 and then two strings. The narrowing to 32 bits lets a negative
        // count be written too, since 4294967295 goes out as the bytes of -1.
        out.I32(set.declaredCount >= 0 ? static_cast<int32_t>(set.declaredCount)
                                       : static_cast<int32_t>(set.presets.size()));
        for (const std::string& name : set.presets)
        {
            out.String(name);
        }
    }
    else
    {
        // Before version 18 there is one name and no count, so further presets are dropped and
        // declaredCount has no effect. An empty list still writes a string, because the layout has
        // a place for one here.
        out.String(set.presets.empty() ? std::string("None") : set.presets.front());
    }
}

// The focusable widgets share this head, and WriteOwnRecord calls it before their own fields.
void WriteSelectable(ByteBuilder& out, const UISelectableDesc& s, int32_t version)
{
    out.I32(s.left).I32(s.right).I32(s.up).I32(s.down);
    if (version >= 21)
    {
        // No count precedes the ids; the fixed array size keeps the block at 22 int32 values, 88
        // bytes.
        out.I32(s.helpLabelsLead);
        for (int32_t id : s.helpLabels)
        {
            out.I32(id);
        }
    }
    if (version >= 39)
    {
        out.String(s.pressCue);
    }
}

// The type alone chooses what is written, so descriptions filled in for another widget are
// ignored. Element calls this after the common record, and the panel case calls Element back.
void WriteOwnRecord(ByteBuilder& out, const UIElementDesc& e, int32_t version)
{
    switch (e.type)
    {
    case UIType::Panel:
    case UIType::SafeZonePanel:
        // The loop below still writes the real children, so a declared count of 3 over one child
        // announces two records that do not follow.
        out.I32(e.declaredChildCount >= 0 ? static_cast<int32_t>(e.declaredChildCount)
                                          : static_cast<int32_t>(e.children.size()));
        for (const UIElementDesc& child : e.children)
        {
            // A child is a complete record with its own type id and common part, built in a
            // separate buffer and then appended. Recursion goes as deep as the panels are nested.
            out.Bytes(UIScreenWriter::Element(child, version));
        }
        if (version >= 34)
        {
            // The flag comes after the children, so a reader must get through their records to
            // find it.
            out.U8(e.clip ? 1 : 0);
        }
        break;
    case UIType::Button:
        WriteSelectable(out, e.selectable, version);
        out.I32(e.button.textId);
        if (version >= 14)
        {
            // The four names are written whatever the kind is, unused ones as empty strings, so
            // the layout does not depend on the kind.
            out.I32(e.button.kind);
            for (const std::string& texture : e.button.textures)
            {
                out.String(texture);
            }
        }
        if (version >= 15)
        {
            out.U8(e.button.unpickable ? 1 : 0);
        }
        break;
    case UIType::StatsButton:
        WriteSelectable(out, e.selectable, version);
        out.I32(e.statsTextId);
        break;
    case UIType::Label:
        out.I32(e.label.textId)
            .I32(e.label.fontNumber)
            .F32(e.label.textSize)
            .U8(e.label.flag ? 1 : 0)
            .I32(e.label.horizontalAlignment)
            .I32(e.label.verticalAlignment);
        break;
    case UIType::TextBox:
        WriteSelectable(out, e.selectable, version);
        out.I32(e.textBox.textId)
            .I32(e.textBox.fontNumber)
            .F32(e.textBox.textSize)
            .I32(e.textBox.horizontalAlignment)
            .I32(e.textBox.verticalAlignment);
        break;
    case UIType::SelectionBox:
        WriteSelectable(out, e.selectable, version);
        // Below 53 the record is the selectable part alone.
        if (version >= 53)
        {
            out.String(e.selectionChangeCue);
        }
        break;
    case UIType::Slider:
        WriteSelectable(out, e.selectable, version);
        if (version >= 20)
        {
            out.F32(e.slider.value).F32(e.slider.step);
        }
        // Later slider fields are added at the end: version 51 writes value, step and caption id,
        // and stops before the margin.
        if (version >= 51)
        {
            out.I32(e.slider.captionId);
        }
        if (version >= 52)
        {
            out.F32(e.slider.margin);
        }
        if (version >= 53)
        {
            out.String(e.slider.changeCue);
        }
        break;
    case UIType::DragBox:
        WriteSelectable(out, e.selectable, version);
        out.F32(e.dragBox.minX)
            .F32(e.dragBox.maxX)
            .F32(e.dragBox.minY)
            .F32(e.dragBox.maxY)
            .F32(e.dragBox.extraX)
            .F32(e.dragBox.extraY)
            .U8(e.dragBox.flagX ? 1 : 0)
            .U8(e.dragBox.flagY ? 1 : 0)
            .F32(e.dragBox.stepX)
            .F32(e.dragBox.stepY);
        break;
    case UIType::ScrollBar:
        out.U8(e.horizontalBar ? 1 : 0);
        break;
    case UIType::ScrollPanel:
        out.U8(e.scrollPanel.clip ? 1 : 0)
            .I32(e.scrollPanel.horizontalBarId)
            .I32(e.scrollPanel.verticalBarId);
        break;
    case UIType::TouchItemList:
    {
        const UITouchItemListDesc& l = e.itemList;
        out.I32(l.columns).I32(l.rows).F32(l.cellWidth).F32(l.cellHeight);
        // The tests rise with the version, so an older record is a prefix of a newer one; at
        // version 33 it ends after snapToCells.
        if (version >= 28)
        {
            out.F32(l.damping).F32(l.snapSpeed).F32(l.snapGain);
        }
        if (version >= 32)
        {
            out.U8(l.clip ? 1 : 0);
        }
        if (version >= 33)
        {
            out.U8(l.snapToCells ? 1 : 0);
        }
        if (version >= 36)
        {
            out.U8(l.releaseOnLeave ? 1 : 0);
        }
        if (version >= 37)
        {
            out.I32(l.horizontalBarId).I32(l.verticalBarId);
        }
        break;
    }
    case UIType::TouchListBox:
        out.I32(e.listBox.itemCount)
            .F32(e.listBox.itemHeight)
            .F32(e.listBox.damping)
            .F32(e.listBox.stopSpeed)
            .F32(e.listBox.gain);
        break;
    case UIType::ItemList:
        out.I32(e.plainItemList.columns)
            .I32(e.plainItemList.rows)
            .F32(e.plainItemList.cellWidth)
            .F32(e.plainItemList.cellHeight);
        if (version >= 13)
        {
            out.String(e.plainItemList.templateFile);
        }
        break;
    case UIType::StaticArt:
        out.String(e.art.texture);
        // Supported versions start at 10, so this holds for the whole range and matters only for a
        // version number below it.
        if (version >= 4)
        {
            out.I32(e.art.orientation);
        }
        if (version >= 24)
        {
            out.I32(e.art.blendMode);
        }
        if (version >= 26)
        {
            out.U8(e.art.flipbook ? 1 : 0).I32(e.art.columns).I32(e.art.rows).F32(e.art.cycleTime);
        }
        if (version >= 44)
        {
            out.I32(e.art.maskMode).F32(e.art.maskValue);
        }
        break;
    case UIType::Puppet:
        out.String(e.puppet.puppet)
            .String(e.puppet.animation)
            .I32(e.puppet.mode)
            .F32(e.puppet.value);
        if (version >= 43)
        {
            // Versions 43 and 44 put a colour before the offsets. From 45 it is gone and the
            // offsets start four bytes earlier.
            if (version <= 44)
            {
                out.U32(e.puppet.colour);
            }
            out.F32(e.puppet.offsetX).F32(e.puppet.offsetY).F32(e.puppet.scale);
        }
        break;
    case UIType::Scene:
        if (version >= 12)
        {
            // Version 48 writes both values, 8 bytes; version 49 writes the flags alone, 4 bytes;
            // below 12 the record is empty.
            if (version <= 48)
            {
                out.I32(e.scene.skipped);
            }
            out.I32(e.scene.flags);
        }
        break;
    case UIType::RenderablePanel:
        if (version >= 41)
        {
            const UIRenderablePanelDesc& p = e.renderablePanel;
            out.String(p.texture).F32(p.splitU).F32(p.splitV).F32(p.borderX);
            // The height sits between the border width and the modes, so at version 41 the modes
            // start four bytes earlier.
            if (version >= 42)
            {
                out.F32(p.borderY);
            }
            out.I32(p.cornerMode).I32(p.edgeMode).I32(p.centreMode);
        }
        break;
    case UIType::Sprite:
        out.String(e.sprite.sprite).String(e.sprite.animation);
        if (version >= 43)
        {
            // The colour has the same two-version window as in the puppet record.
            if (version <= 44)
            {
                out.U32(e.sprite.colour);
            }
            out.F32(e.sprite.offsetX).F32(e.sprite.offsetY).F32(e.sprite.scale);
        }
        break;
    case UIType::VisualEffect:
        out.String(e.effect);
        break;
    case UIType::TouchJoystick:
        // Below 30 nothing is written, at version 30 it is 12 bytes, and from 31 on 20 bytes.
        if (version >= 30)
        {
            out.U32(e.joystick.flags).I32(e.joystick.deadZone).I32(e.joystick.radius);
        }
        if (version >= 31)
        {
            out.F32(e.joystick.centreX).F32(e.joystick.centreY);
        }
        break;
    case UIType::TouchPushButton:
        if (version >= 29)
        {
            out.U8(e.beganOnly ? 1 : 0);
        }
        break;
    default:
        // ProgressBar, LoadingIcon, ForcePostEffects, HelpButtonBar and
        // unknown types have no record of their own.
        break;
    }
}

} // namespace

// The fill is needed because a local std::array of int32_t starts with indeterminate values. The
// selectable and screen descriptions use the result as their default.
UIHelpLabels NoUIHelpLabels()
{
    UIHelpLabels labels;
    labels.fill(-1);
    return labels;
}

// Returns the record without a length or end mark, so a reader finds the next record only by
// decoding this one at the same version.
std::vector<uint8_t> UIScreenWriter::Element(const UIElementDesc& e, int32_t version)
{
    ByteBuilder out;
    out.I32(e.type);
    out.I32(e.id).String(e.name).U32(e.colour);
    out.I32(e.horizontalMode).I32(e.x).I32(e.width);
    out.I32(e.verticalMode).I32(e.y).I32(e.height);
    WriteSet(out, e.sets[0], version);
    WriteSet(out, e.sets[1], version);
    if (version >= 35)
    {
        WriteSet(out, e.sets[2], version);
    }
    if (version >= 16)
    {
        out.F32(e.pitch).F32(e.yaw).F32(e.roll).F32(e.depth);
    }
    if (version >= 19)
    {
        out.I32(e.style);
    }
    if (version >= 38)
    {
        out.String(e.setCues[0]).F32(e.setCueDelays[0]);
        out.String(e.setCues[1]).F32(e.setCueDelays[1]);
    }
    // Set 2 itself is written from 35 but its cue from 46, so versions 35 to 45 hold the set
    // without a cue.
    if (version >= 46)
    {
        out.String(e.setCues[2]).F32(e.setCueDelays[2]);
    }
    // This test for 50 stands before the one for 47 because the cue precedes the sounds byte in
    // the record. Sorting the tests by version would change the bytes from version 50 on.
    if (version >= 50)
    {
        out.String(e.focusCue);
    }
    if (version >= 47)
    {
        out.U8(e.soundsEnabled ? 1 : 0);
    }
    // Raw bytes replace the widget's part alone; the type id and common record are still written.
    // An empty vector counts as set and leaves the part out, and a panel's children are then
    // skipped too.
    if (e.ownRecord)
    {
        out.Bytes(*e.ownRecord);
    }
    else
    {
        WriteOwnRecord(out, e, version);
    }
    return out.Get();
}

std::vector<uint8_t> UIScreenWriter::Body(const UIScreenDesc& screen)
{
    const int32_t version = screen.version;
    ByteBuilder out;
    // The version is not checked against the supported range. A higher one such as 60 is stored as
    // given, with the fields laid out as for 53.
    out.I32(version);
    // Counts the top-level elements; nested ones are counted by their panels.
    out.I32(screen.declaredCount >= 0 ? static_cast<int32_t>(screen.declaredCount)
                                      : static_cast<int32_t>(screen.elements.size()));
    for (const UIElementDesc& element : screen.elements)
    {
        out.Bytes(Element(element, version));
    }
    if (version >= 17)
    {
        out.U8(screen.reservedFlag ? 1 : 0).F32(screen.reservedPair[0]).F32(screen.reservedPair[1]);
    }
    // Version 22 is the last with these four floats and the first with the help labels, so it has
    // both. From 23 seven floats take this place ahead of the labels.
    if (version >= 17 && version <= 22)
    {
        for (float value : screen.ignored)
        {
            out.F32(value);
        }
    }
    if (version >= 23)
    {
        for (float value : screen.reservedValues)
        {
            out.F32(value);
        }
    }
    if (version >= 22)
    {
        out.I32(screen.helpLabelsLead);
        for (int32_t id : screen.helpLabels)
        {
            out.I32(id);
        }
    }
    if (version >= 40)
    {
        out.U8(screen.capturesPointer ? 1 : 0);
    }
    return out.Get();
}

std::vector<uint8_t> UIScreenWriter::File(const UIScreenDesc& screen)
{
    ByteBuilder out;
    // Written little-endian, 0x5343524E gives the bytes 4E 52 43 53, which read NRCS.
    out.U32(kUIScreenMagic);
    out.Bytes(Body(screen));
    return out.Get();
}

// Fields not passed here keep the defaults of the description, so the layout modes stay 1 and the
// declared child count stays -1.
UIElementDesc MakeUIElement(int32_t type, int32_t id, const std::string& name, int32_t x, int32_t y,
                            int32_t width, int32_t height)
{
    UIElementDesc e;
    e.type = type;
    e.id = id;
    e.name = name;
    e.x = x;
    e.y = y;
    e.width = width;
    e.height = height;
    return e;
}

UIElementDesc MakeUIPanel(int32_t id, const std::string& name, std::vector<UIElementDesc> children,
                          int32_t x, int32_t y, int32_t width, int32_t height)
{
    UIElementDesc e = MakeUIElement(UIType::Panel, id, name, x, y, width, height);
    // The children arrive by value and are moved on, so a caller can give up a vector without a
    // deep copy of the tree.
    e.children = std::move(children);
    return e;
}

UIElementDesc MakeUIButton(int32_t id, const std::string& name, int32_t textId, int32_t x,
                           int32_t y, int32_t width, int32_t height)
{
    UIElementDesc e = MakeUIElement(UIType::Button, id, name, x, y, width, height);
    // The kind keeps its default of 0, and the texture names stay empty.
    e.button.textId = textId;
    return e;
}

UIElementDesc MakeUILabel(int32_t id, const std::string& name, int32_t textId, int32_t x, int32_t y,
                          int32_t width, int32_t height)
{
    UIElementDesc e = MakeUIElement(UIType::Label, id, name, x, y, width, height);
    e.label.textId = textId;
    return e;
}

} // namespace formats
