/*
 * Turns the camera's parameters into matrices, axes and a culling frustum. Setters only store a
 * value and raise the dirty flag; getters of derived data go through EnsureUpdated, so several
 * changes in a row cost one Update. Update is const and writes mutable fields, building the axes
 * before the frustum that is made from them. SetViewport and SetAspects write the same two
 * aspects, so the later call wins.
 */
#include "render/Camera.h"

namespace
{

constexpr float kDefaultFieldOfView = 0.8726646f; // 50 degrees
constexpr float kUIHeight = 1080.0f;

} // namespace

Camera::Camera()
{
    SetDefaults();
}

void Camera::SetDefaults()
{
    m_position = Vector3(10.0f, 10.0f, 10.0f);
    m_target = Vector3(0.0f, 0.0f, 0.0f);
    m_up = Vector3(0.0f, 0.0f, 1.0f);
    m_fieldOfView = kDefaultFieldOfView;
    m_viewportAspect = 1.0f;
    m_projectionAspect = 1.0f;
    m_near = 1.0f;
    m_far = 1000.0f;
    m_perspective = true;
    m_viewHeight = 0.0f;
    m_skew = 0.0f;
    m_viewportCenter = Vector2(0.0f, 0.0f);
    m_viewportScale = 1.0f;
    m_mirror = false;
    m_shake = Matrix::Identity;
    // Must stay last: it reads the fields set above, and it leaves the camera clean.
    Update();
}

void Camera::SetPosition(const Vector3& position)
{
    m_position = position;
    m_dirty = true;
}

void Camera::SetTarget(const Vector3& target)
{
    m_target = target;
    m_dirty = true;
}

void Camera::SetUp(const Vector3& up)
{
    m_up = up;
    m_dirty = true;
}

void Camera::SetFieldOfView(float radians)
{
    m_fieldOfView = radians;
    m_dirty = true;
}

void Camera::SetFieldOfViewDegrees(float degrees)
{
    SetFieldOfView(degrees * 3.1415927f / 180.0f);
}

void Camera::SetNear(float nearZ)
{
    m_near = nearZ;
    m_dirty = true;
}

void Camera::SetFar(float farZ)
{
    m_far = farZ;
    m_dirty = true;
}

void Camera::SetPerspective(bool perspective)
{
    m_perspective = perspective;
    m_dirty = true;
}

void Camera::SetViewHeight(float height)
{
    m_viewHeight = height;
    m_dirty = true;
}

void Camera::SetSkew(float skew)
{
    m_skew = skew;
    m_dirty = true;
}

void Camera::SetMirror(bool mirror)
{
    m_mirror = mirror;
    m_dirty = true;
}

void Camera::SetAspects(float viewportAspect, float projectionAspect)
{
    m_viewportAspect = viewportAspect;
    m_projectionAspect = projectionAspect;
    m_dirty = true;
}

void Camera::SetShakeTransform(const Matrix& shake)
{
    if (!CompareTransforms(shake, m_shake))
    {
        m_shake = shake;
        m_dirty = true;
    }
}

bool Camera::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height, int32_t screenWidth,
                         int32_t screenHeight)
{
    // Tested before any field is written; it also keeps zero out of the divisions below.
    if (width < 1 || height < 1 || screenWidth < 1 || screenHeight < 1)
    {
        return false;
    }
    const auto w = static_cast<float>(screenWidth);
    const auto h = static_cast<float>(screenHeight);
    m_projectionAspect = w / h;
    m_viewportAspect = static_cast<float>(width) / static_cast<float>(height);
    // Height alone gives the scale, for both axes, because the projection is built with the whole
    // screen's aspect. A viewport 540 high on a 1080 screen gives 0.5.
    m_viewportScale = static_cast<float>(height) / h;
    // The halvings are integer divisions, as the placement has always been.
    m_viewportCenter.x = static_cast<float>(int64_t{x} + width / 2) / w * 2.0f - 1.0f;
    // Pixel y runs down and clip y runs up, hence the negation: y 0 and height 540 on a 1080
    // screen have their middle at 270, which gives -0.5 and is stored as 0.5. The 64-bit sum
    // cannot overflow for large offsets.
    m_viewportCenter.y = -(static_cast<float>(int64_t{y} + height / 2) / h * 2.0f - 1.0f);
    m_dirty = true;
    return true;
}

void Camera::Update() const
{
    float orthoHeight = 0.0f;
    if (m_perspective)
    {
        m_view = MatrixLookAtRH(m_position, m_target, m_up);
        if (m_skew != 0.0f)
        {
            Matrix shear;
            shear.m[4] = m_skew; // row 1, column 0: x += skew y
            m_view = Matrix44Multiply(shear, m_view);
        }
        if (!CompareTransforms(m_shake, Matrix::Identity))
        {
            // With row vectors the left factor acts first, so a world point is shaken, then
            // sheared, then viewed. Swapping the two blocks would shear the shake as well.
            m_view = Matrix44Multiply(m_shake, m_view);
        }
        const Matrix perspective =
            MatrixPerspective(m_fieldOfView, m_projectionAspect, m_near, m_far);
        Matrix placement;
        // A negative x scale flips the picture left to right; the centre offset keeps its sign, so
        // the viewport stays where it was.
        placement.m[0] = m_mirror ? -m_viewportScale : m_viewportScale;
        placement.m[5] = m_viewportScale;
        placement.m[10] = m_viewportScale;
        // This row is multiplied by clip w, so after the perspective divide the shift equals the
        // viewport centre at every depth.
        placement.m[12] = m_viewportCenter.x;
        placement.m[13] = m_viewportCenter.y;
        m_projection = Matrix44Multiply(perspective, placement);
    }
    else
    {
        // With view height 0 and the default eye and target, the height is the square root of 300,
        // about 17.32. Shake and viewport placement are applied in the perspective branch only.
        orthoHeight = m_viewHeight != 0.0f ? m_viewHeight : Length3(m_target - m_position);
        m_projection =
            MatrixOrthographic(m_projectionAspect * orthoHeight, orthoHeight, m_near, m_far);
        m_view = MatrixLookAtRH(m_position, m_target, m_up);
    }
    m_viewProjection = Matrix44Multiply(m_view, m_projection);

    m_forward = NormalizeVector3(m_target - m_position);
    // The up hint need not be perpendicular to forward, but it must not be parallel to it, or the
    // cross product is zero and gives no right direction. The second cross product needs no
    // normalising, since its inputs are perpendicular unit vectors.
    m_right = NormalizeVector3(Cross3(m_forward, m_up));
    m_upAxis = Cross3(m_right, m_forward);

    if (m_perspective)
    {
        // Culling uses the viewport's own aspect, unlike the projection, which uses the screen's.
        // The axes passed in do not include the shake.
        m_frustum.SetPerspective(m_position, m_forward, m_right, m_upAxis, m_fieldOfView,
                                 m_viewportAspect, m_near, m_far, m_skew);
    }
    else
    {
        m_frustum.SetFromExtents(m_position, m_forward, m_right, m_upAxis, orthoHeight,
                                 m_viewportAspect, m_near, m_far, m_skew);
    }
    m_dirty = false;
}

const Vector3& Camera::GetUpAxis() const
{
    EnsureUpdated();
    return m_upAxis;
}

const Vector3& Camera::GetForward() const
{
    EnsureUpdated();
    return m_forward;
}

const Vector3& Camera::GetRight() const
{
    EnsureUpdated();
    return m_right;
}

const Matrix& Camera::GetView() const
{
    EnsureUpdated();
    return m_view;
}

const Matrix& Camera::GetProjection() const
{
    EnsureUpdated();
    return m_projection;
}

const Matrix& Camera::GetViewProjection() const
{
    EnsureUpdated();
    return m_viewProjection;
}

const Frustum& Camera::GetFrustum() const
{
    EnsureUpdated();
    return m_frustum;
}

Matrix Camera::GetBillboardMatrix(const Vector3& point) const
{
    EnsureUpdated();
    // Forward is negated because right-handed view space looks along -z, so the third row points
    // back at the viewer.
    return Matrix(m_right.x, m_right.y, m_right.z, 0.0f, m_upAxis.x, m_upAxis.y, m_upAxis.z, 0.0f,
                  -m_forward.x, -m_forward.y, -m_forward.z, 0.0f, point.x, point.y, point.z, 1.0f);
}

Vector2 Camera::ProjectToUI(float x, float y) const
{
    EnsureUpdated();
    const Vector4 c = TransformVector4(Vector4(x, y, 0.0f, 1.0f), m_viewProjection);
    // Maps -1 to 1 onto the interface's units, turning y over for the top-left origin. A point at
    // clip centre with aspect 16:9 lands at (960, 540). The divide needs a nonzero w.
    return Vector2((c.x / c.w * 0.5f + 0.5f) * m_viewportAspect * kUIHeight,
                   (1.0f - (c.y / c.w * 0.5f + 0.5f)) * kUIHeight);
}
