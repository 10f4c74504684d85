<?xml version="1.0" encoding="ISO-8859-1"?>
// Details page of one movie: title and year as heading, the values as a table,
// the covers, the cast with their characters, the crew by role and the links.
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
<xsl:output method="html" encoding="UTF-8"/>

<xsl:template match="/movie">
<html>
<head><title><xsl:value-of select="title"/></title></head>
<body bgcolor="%BODYBACKCOLOR%">
<table width="100%" cellspacing="0" cellpadding="6" bgcolor="%CATEGORYBACKCOLOR%">
<tr><td><font color="%CATEGORYFORECOLOR%" size="+2"><b><xsl:value-of select="title"/></b>
<xsl:if test="string(yearreleased)"><xsl:text> (</xsl:text><xsl:value-of select="yearreleased"/>)</xsl:if>
</font></td></tr>
</table>

<xsl:if test="string(frontcoverpic) or string(backcoverpic)">
<p>
<xsl:if test="string(frontcoverpic)"><img src="{frontcoverpic}" height="180"/><xsl:text> </xsl:text></xsl:if>
<xsl:if test="string(backcoverpic)"><img src="{backcoverpic}" height="180"/></xsl:if>
</p>
</xsl:if>

<xsl:call-template name="band"><xsl:with-param name="text">Details</xsl:with-param></xsl:call-template>
<table width="100%" cellspacing="1" cellpadding="4">
<xsl:call-template name="row"><xsl:with-param name="label">Running time</xsl:with-param><xsl:with-param name="value" select="runningtime"/></xsl:call-template>
<xsl:call-template name="row"><xsl:with-param name="label">Studio</xsl:with-param><xsl:with-param name="value" select="studio"/></xsl:call-template>
<xsl:call-template name="row"><xsl:with-param name="label">Genre</xsl:with-param><xsl:with-param name="value" select="genre"/></xsl:call-template>
<xsl:call-template name="row"><xsl:with-param name="label">Presentation</xsl:with-param><xsl:with-param name="value" select="presentation"/></xsl:call-template>
<xsl:call-template name="row"><xsl:with-param name="label">Movie type</xsl:with-param><xsl:with-param name="value" select="movietype"/></xsl:call-template>
<xsl:call-template name="row"><xsl:with-param name="label">Format</xsl:with-param><xsl:with-param name="value" select="format"/></xsl:call-template>
<xsl:call-template name="row"><xsl:with-param name="label">Edition</xsl:with-param><xsl:with-param name="value" select="edition"/></xsl:call-template>
<xsl:call-template name="row"><xsl:with-param name="label">Language</xsl:with-param><xsl:with-param name="value" select="language"/></xsl:call-template>
<xsl:call-template name="row"><xsl:with-param name="label">Owner</xsl:with-param><xsl:with-param name="value" select="owner"/></xsl:call-template>
<xsl:call-template name="row"><xsl:with-param name="label">Region</xsl:with-param><xsl:with-param name="value" select="encoding"/></xsl:call-template>
<xsl:call-template name="row"><xsl:with-param name="label">Layers</xsl:with-param><xsl:with-param name="value" select="layers"/></xsl:call-template>
<xsl:call-template name="row"><xsl:with-param name="label">Sides</xsl:with-param><xsl:with-param name="value" select="sides"/></xsl:call-template>
<xsl:call-template name="row"><xsl:with-param name="label">Rating</xsl:with-param><xsl:with-param name="value" select="rating"/></xsl:call-template>
</table>

<xsl:if test="actors">
<xsl:call-template name="band"><xsl:with-param name="text">Cast</xsl:with-param></xsl:call-template>
<table width="100%" cellspacing="1" cellpadding="4">
<xsl:for-each select="actors">
<tr><td width="40%" bgcolor="%SUBITEMBACKCOLOR%"><font color="%SUBITEMFORECOLOR%"><xsl:value-of select="."/></font></td>
<td><xsl:if test="string(@character)"><i><xsl:value-of select="@character"/></i></xsl:if></td></tr>
</xsl:for-each>
</table>
</xsl:if>

<xsl:if test="directors or writers or producers or execproducers or miscdata">
<xsl:call-template name="band"><xsl:with-param name="text">Crew</xsl:with-param></xsl:call-template>
<table width="100%" cellspacing="1" cellpadding="4">
<xsl:call-template name="people"><xsl:with-param name="label">Directed by</xsl:with-param><xsl:with-param name="who" select="directors"/></xsl:call-template>
<xsl:call-template name="people"><xsl:with-param name="label">Written by</xsl:with-param><xsl:with-param name="who" select="writers"/></xsl:call-template>
<xsl:call-template name="people"><xsl:with-param name="label">Produced by</xsl:with-param><xsl:with-param name="who" select="producers"/></xsl:call-template>
<xsl:call-template name="people"><xsl:with-param name="label">Executive producers</xsl:with-param><xsl:with-param name="who" select="execproducers"/></xsl:call-template>
<xsl:call-template name="people"><xsl:with-param name="label">Other crew</xsl:with-param><xsl:with-param name="who" select="miscdata"/></xsl:call-template>
</table>
</xsl:if>

<xsl:if test="link or iframe">
<xsl:call-template name="band"><xsl:with-param name="text">Links</xsl:with-param></xsl:call-template>
<table width="100%" cellspacing="1" cellpadding="4">
<xsl:for-each select="link">
<tr><td><a href="{.}"><b><xsl:choose>
<xsl:when test="string(@linktext)"><xsl:value-of select="@linktext"/></xsl:when>
<xsl:otherwise><xsl:value-of select="."/></xsl:otherwise>
</xsl:choose></b></a></td></tr>
</xsl:for-each>
<xsl:for-each select="iframe">
<tr><td><xsl:value-of select="."/></td></tr>
</xsl:for-each>
</table>
</xsl:if>
</body>
</html>
</xsl:template>

<xsl:template name="band">
<xsl:param name="text"/>
<table width="100%" cellspacing="0" cellpadding="3" bgcolor="%CATEGORYBACKCOLOR%">
<tr><td><font color="%CATEGORYFORECOLOR%"><b><xsl:value-of select="$text"/></b></font></td></tr>
</table>
</xsl:template>

<xsl:template name="row">
<xsl:param name="label"/>
<xsl:param name="value"/>
<xsl:if test="string($value)">
<tr><td width="40%" style="white-space: nowrap" bgcolor="%SUBITEMBACKCOLOR%"><font color="%SUBITEMFORECOLOR%"><b><xsl:value-of select="$label"/></b></font></td>
<td><xsl:value-of select="$value"/></td></tr>
</xsl:if>
</xsl:template>

<xsl:template name="people">
<xsl:param name="label"/>
<xsl:param name="who"/>
<xsl:if test="$who">
<tr><td width="40%" style="white-space: nowrap" bgcolor="%SUBITEMBACKCOLOR%"><font color="%SUBITEMFORECOLOR%"><b><xsl:value-of select="$label"/></b></font></td>
<td><xsl:for-each select="$who"><xsl:value-of select="."/><xsl:if test="position() != last()">, </xsl:if></xsl:for-each></td></tr>
</xsl:if>
</xsl:template>

</xsl:stylesheet>
