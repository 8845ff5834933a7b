#include "game/characters/VisualsExtension.h"

#include "core/BinaryReader.h"
#include "game/objects/Entity.h"
#include "game/objects/HashedNames.h"

VisualsExtensionTemplate::VisualsExtensionTemplate()
    : EntityExtensionTemplate(ExtensionType::Visuals), physics(CreateRagdollDefinition())
{
}

void VisualsExtensionTemplate::CollectPreloads(ObjectId, RenderBuffer&, ITemplateLoader*) const {}

void VisualsExtensionTemplate::CreateExtension(
    Entity& entity, std::vector<std::unique_ptr<EntityExtension>>& list) const
{
    list.push_back(std::make_unique<VisualsExtension>(&entity, this));
}

void VisualsExtensionTemplate::Load(BinaryReader&, ITemplateLoader&) {}

VisualsExtension::VisualsExtension(Entity* entity, const VisualsExtensionTemplate* visualsTemplate)
    : EntityExtension(ExtensionType::Visuals, entity, visualsTemplate), m_template(visualsTemplate),
      m_animation(kAnimIdle)
{
}

VisualsExtension::~VisualsExtension() = default;

void VisualsExtension::CopyStateTo(EntityExtension&) const {}
void VisualsExtension::OnActivate() {}
void VisualsExtension::OnSpawn(ObjectId, RenderBuffer&, const GameCamera*) {}
void VisualsExtension::OnDespawn(ObjectId, RenderBuffer&) {}
void VisualsExtension::Update(ObjectId, RenderBuffer&, const GameCamera*) {}
void VisualsExtension::WriteNetState(BitStreamWriter&) {}
void VisualsExtension::ReadNetState(BitStreamReader&) {}

void VisualsExtension::PlayAnimation(uint32_t animation, int32_t mode, float blendTime)
{
    m_animation = animation;
    m_animationMode = mode;
    m_blendTime = blendTime;
}
void VisualsExtension::PlayOverlayAnimation(uint32_t animation) { m_overlayAnimation = animation; }
void VisualsExtension::SetAnimationSpeed(float multiplier) { m_speed = multiplier; }
void VisualsExtension::SetAnimationTime(float seconds) { m_time = seconds; }
void VisualsExtension::SetAnimationTargetTime(float seconds) { m_targetTime = seconds; }
void VisualsExtension::SetSkin(uint32_t selector, uint32_t skin) { m_currentSkins[selector] = skin; }
void VisualsExtension::SetLink(uint16_t target, uint32_t bone, float offset)
{
    m_linkTarget = target;
    m_linkBone = bone;
    m_linkOffset = offset;
}
void VisualsExtension::RemoveShadow(ObjectId, RenderBuffer&) {}

VisualsExtension::ShadowPlacement VisualsExtension::ComputeShadowPlacement() const { return {}; }
uint32_t VisualsExtension::GetSplashPuppet(int32_t, float) { return 0; }

void VisualsExtension::UpdateTransform(const Camera*) {}
void VisualsExtension::UpdateHealthSkins() {}
void VisualsExtension::UpdateFrozenEffects() {}
void VisualsExtension::SendPendingSkins(ObjectId, RenderBuffer&) {}
void VisualsExtension::SpawnShadow(ObjectId, RenderBuffer&) {}
void VisualsExtension::UpdateShadow(ObjectId, RenderBuffer&) {}
void VisualsExtension::UpdateLink(ObjectId, RenderBuffer&) {}
void VisualsExtension::UpdateSplash(ObjectId, RenderBuffer&) {}
void VisualsExtension::StartRagdoll(ObjectId, RenderBuffer&, const Camera*) {}
void VisualsExtension::TakeEventColours() {}
float VisualsExtension::ViewAngle() const { return 0.0f; }

namespace
{
std::unique_ptr<EntityExtensionTemplate> CreateVisualsTemplate()
{
    return std::make_unique<VisualsExtensionTemplate>();
}
} // namespace

ExtensionTemplateCreator GetVisualsExtensionTemplateCreator()
{
    return &CreateVisualsTemplate;
}
